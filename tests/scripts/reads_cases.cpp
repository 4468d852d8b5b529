// Expressions for the check of reads in one expression: each line that ends in the word unordered is to be reported,
// and no other. This file is read by the check only, never built; its layout is part of the cases.
// clang-format off

struct Reader {
    unsigned char u8();
    unsigned short u16le();
    unsigned char byte();
    int get();
    int peek();
    long tell() const;
    void skip(long count);
    void seek(long position);
    short word() { return static_cast<short>(byte() << 8 | byte()); }  // unordered
    short pair() {
        const short high = byte();
        return static_cast<short>(high << 8 | byte());
    }
};

struct Guard {
    const unsigned char* get() const;
};

int f(int, int);
int colour(Reader&);
void textAlignment(short horizontal, short vertical);

void reads(Reader& r, Reader& other, Guard& bytes) {
    f(r.u8(), r.u8());                                      // unordered
    f(r.u8(), other.u8());                                  // two readers
    f(r.u8() + 1, 2 * r.u16le());                           // unordered
    const int sum = r.u8() + r.u8();                        // unordered
    const int shifted = r.u8() << 8 | r.u8();               // unordered
    f(f(r.u8(), 0), r.u8());                                // unordered
    f(colour(r), colour(r));                                // unordered
    f(r.tell(), r.u8());                                    // unordered
    f(r.peek(), r.peek());                                  // two looks: no read between them
    f(r.get(), r.get());                                    // unordered
    f(bytes.get(), bytes.get());                            // a guard's pointer, not a read
    r.skip(r.u8());                                         // the argument is read before the call
    r.seek(r.tell() + r.u16le());                           // unordered
    const int a = r.u8(), b = r.u8();                       // each declarator is a full expression
    const int both[] = {r.u8(), r.u8()};                    // a braced list is read left to right
    if (r.u8() != 0 && r.u8() != 1) return;                 // && orders its sides
    const int pick = r.u8() != 0 ? r.u8() : r.u16le();      // ?: reads its condition first
    while (r.peek() == ' ') r.get();                        // the condition is a full expression of its own
    for (int k = r.u8(); k < r.u8(); ++k) f(k, 0);          // so is each clause
    textAlignment(r.word(), r.word());                      // unordered
    f(r.u8(),  // unordered
      r.u8());
    f(a + b + sum + shifted + pick, both[0]);
    const char* text = "f(r.u8(), r.u8())";                 // in a literal
    // f(r.u8(), r.u8()) in a comment
    f(text[0], 0);
}
// clang-format on
