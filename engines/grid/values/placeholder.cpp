// Placeholder definitions so that the grid links against this library; the real formatting replaces them.
#include "engines/grid/values/date_time.h"
#include "engines/grid/values/format.h"
#include "engines/grid/values/number.h"

namespace vistrel::grid {

// Fixed bodies for the number, date and cell text functions, so a caller gets a well-formed result
// that does not depend on the value passed in. The exceptions are the two ValueFormat::of
// functions, which copy the real fields, and formatDataCell, which keeps the cell's alignment.
// None of these functions is inline, so a program can hold one definition of each: number.cpp and
// value_format.cpp define some of the same ones.
Extended80 Extended80::fromBytes(std::span<const BYTE, 10>) {
    return {};
}
// A default NumResult has the kind Zero, so a caller that tests the kind finds no digits to show.
NumResult numFromFloat(float, std::optional<double>) {
    return {};
}
NumResult numFromDouble(double, std::optional<double>) {
    return {};
}
NumResult numFromExtended(const Extended80&, std::optional<double>) {
    return {};
}
NumDigits numFromLong(std::int32_t, std::optional<double>) {
    return {};
}
NumDigits numFromULong(std::uint32_t, std::optional<double>) {
    return {};
}
std::string numFixedText(NumDigits, BYTE, BYTE) {
    return "0";
}
std::string numExpText(NumDigits, BYTE, BYTE) {
    return "0E+00";
}
double packedDecimalToDouble(std::span<const BYTE, 8>) {
    return 0;
}

ValueFormat ValueFormat::of(const DataCell& c) {
    return {c.storage, c.displayType, c.displayFlags, c.dateTimeFlags, c.details};
}
ValueFormat ValueFormat::of(const FieldInfo& f) {
    return {f.storage, f.displayType, f.displayFlags, f.dateTimeFlags, f.details};
}
// The argument is not read; the member initialiser leaves all ten bytes zero.
ValueBytes::ValueBytes(std::span<const BYTE>) {}

CalendarDate dayToDate(std::int64_t, WORD, ValueModel) {
    return {};
}
CalendarDate gregorianFromDay(std::int64_t) {
    return {};
}
int weekday(std::int64_t) {
    return 0;
}
DWORD dayFractionToSeconds(double) {
    return 0;
}
ClockTime splitSeconds(DWORD) {
    return {};
}
std::string formatDateTime(const ValueFormat&, const ValueBytes&, const DateBase&, double, ValueModel) {
    return "?";
}

// A factor of 1.0 leaves a number unchanged if a caller multiplies by it.
ScaleCode scaleCode(WORD) {
    return {1.0, 0, false};
}
CellText formatDataCell(const DataCell& cell, const DateBase&) {
    return {"?", false, cell.alignment};
}
std::string formatFieldValue(const FieldInfo&, std::span<const BYTE>, const DateBase&) {
    return "?";
}
std::string fieldValueText(const FieldInfo&, std::span<const BYTE>, const DateBase&) {
    return "?";
}

}  // namespace vistrel::grid
