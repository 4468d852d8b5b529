// The table header, its field descriptors and names.
#include "filters/database/paradox/table_header.h"

#include <algorithm>

namespace vistrel::database::paradox {
namespace {

// Moves through the file by absolute seeks for the fixed values, then reads on in sequence. The
// version byte picks the offsets of the encryption mark and the descriptors, and the names fill
// the fields in descriptor order.
constexpr BYTE kNewerLayout = 9;

struct Layout {
    long encryption;
    long descriptors;
};

constexpr Layout kOlder{37, 88};
constexpr Layout kNewer{92, 120};

std::string readName(frame::Input& in) {
    std::string name;
    for (int b = in.get(); b > 0; b = in.get()) name += static_cast<char>(b);
    return name;
}

}  // namespace

bool TableHeader::hasMemos() const {
    return std::any_of(fields.begin(), fields.end(), [](const FieldDescriptor& f) { return f.isMemo(); });
}

// Fields are appended, so the header passed in has to be empty. On false the sizes and the record
// count are already set.
bool readTableHeader(frame::Input& in, TableHeader& header) {
    in.seek(0);
    header.recordSize = in.u16le();
    header.headerSize = in.u16le();
    in.skip(1);
    header.blockSize = long{in.u8()} * 1024;
    header.records = in.u32le();
    if (header.recordSize < 1 || header.blockSize == 0) return false;
    in.seek(33);
    const WORD count = in.u16le();
    in.seek(57);
    const Layout layout = in.u8() == kNewerLayout ? kNewer : kOlder;
    in.seek(layout.encryption);
    header.encrypted = in.u32le() != 0;
    in.seek(layout.descriptors);
    for (WORD k = 0; k < count; ++k) {
        FieldDescriptor f;
        f.type = static_cast<FieldType>(in.u8());
        f.size = in.u8();
        header.fields.push_back(f);
    }
    // Only the low words of the references count, and the sum is a 16-bit value, as the program kept it.
    const long afterDescriptors = in.tell();
    const WORD tableReference = in.u16le();
    in.skip(2);
    const WORD firstFieldReference = in.u16le();
    // With 3 fields in the older layout the descriptors end at 94 and the 4 references at 110;
    // references 79 apart put the first name at 189. The cast wraps the sum into 0 to 65535.
    header.firstNamePosition =
        static_cast<WORD>(afterDescriptors + 4 * (long{count} + 1) + firstFieldReference - tableReference);
    in.seek(header.firstNamePosition);
    for (FieldDescriptor& f : header.fields) f.name = readName(in);
    return true;
}

}  // namespace vistrel::database::paradox
