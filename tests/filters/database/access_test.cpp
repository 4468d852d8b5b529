// The Access filter on the shared samples: no other reader of these versions exists, so a few values are held
// against what the program that made the files shows, and every text against the file's own strings.
#include <gtest/gtest.h>

#include <set>

#include "tests/filters/database/other_reader.h"
#include "tests/support/field_tables.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

constexpr const char* kModule = "RF70ACS";
constexpr WORD kAccess = 1218;

std::string sample(const std::string& name) {
    return samplesDirectory() + "/database/" + name;
}

std::vector<std::string> namesOf(const FieldTables& tables) {
    std::vector<std::string> names;
    for (const FieldTable& t : tables.tables) names.push_back(t.name);
    return names;
}

TEST(AccessFilter, UserTablesInCatalogOrder) {
    VISTREL_REQUIRE_SAMPLES();
    const FieldTables tables = readFieldTables(kModule, sample("access-1/pronom-test1-10.mdb"), kAccess);
    EXPECT_EQ(namesOf(tables),
              (std::vector<std::string>{"Appts", "ApptsInit", "Current", "Durations", "ImptDays", "Log", "MSysModules2",
                                        "Person", "Tasks", "TimeSlots", "Address"}));
    EXPECT_TRUE(tables.remadeSame);
    EXPECT_EQ(tables.thrown, -1);
    const FieldTables again = readFieldTables(kModule, sample("access-1/pronom-test1-11.mdb"), kAccess);
    ASSERT_EQ(namesOf(again), namesOf(tables));
    for (std::size_t k = 0; k < tables.tables.size(); ++k) {
        // The system table of modules holds what each release of the program wrote.
        if (tables.tables[k].name == "MSysModules2") continue;
        EXPECT_TRUE(again.tables[k].records == tables.tables[k].records) << tables.tables[k].name;
    }
}

TEST(AccessFilter, FirstAppointmentAsTheProgramShowsIt) {
    VISTREL_REQUIRE_SAMPLES();
    const FieldTables tables = readFieldTables(kModule, sample("access-1/pronom-test1-10.mdb"), kAccess);
    ASSERT_FALSE(tables.tables.empty());
    const FieldTable& appts = tables.tables[0];
    ASSERT_FALSE(appts.records.empty());
    const auto value = [&](const char* name) {
        return appts.records[0].at(static_cast<std::size_t>(appts.field(name)));
    };
    const auto details = [&](const char* name) {
        return WORD{appts.fields.at(static_cast<std::size_t>(appts.field(name))).details};
    };
    EXPECT_EQ(value("ID").number, 11);
    EXPECT_EQ(value("PersonID").number, 12);
    EXPECT_EQ(appts.dateBase + static_cast<long>(value("Date").number), julianDay(1992, 10, 6));
    EXPECT_EQ(details("Date"), 1672) << "a short date, from the column's own layout entry";
    EXPECT_DOUBLE_EQ(value("StartTime").number * 24, 9.0);
    EXPECT_DOUBLE_EQ(value("Duration").number * 24, 2.0);
    EXPECT_EQ(details("Duration"), 0x1000) << "a time, from the format h:nn";
    EXPECT_EQ(value("Description").text, "Conference call, Peter and Jean-Paul");
    EXPECT_TRUE(value("Note").text.empty());
    EXPECT_EQ(value("Private").number, 0);

    const FieldTable& address = tables.tables.back();
    ASSERT_FALSE(address.records.empty());
    EXPECT_EQ(address.records[0].at(1).text, "Bob");
    EXPECT_EQ(address.records[0].at(2).text, "Putnam");
}

TEST(AccessFilter, DatabasesWithoutUserTablesWithDataAreEmpty) {
    VISTREL_REQUIRE_SAMPLES();
    for (const char* name : {"access-2/pronom-v2-S01.mdb", "access-2/pronom-v2-s03.mdb", "access-2/pronom-v2-s04.mdb",
                             "access-2/pronom-v2-s05.mdb", "access-1/pronom-s02-10.mdb"})
        EXPECT_EQ(traceFile(kModule, sample(name), {}, kAccess), "<refused -3>") << name;
}

// Every text the filter gives stands in the file: its words, as `strings` finds them.
TEST(AccessFilter, EveryTextIsInTheFile) {
    VISTREL_REQUIRE_SAMPLES();
    if (!haveProgram("strings")) GTEST_SKIP() << "skipped: strings is absent";
    Agreement agreement;
    for (const std::string& path : samplesUnder({"database/access-1", "database/access-2"})) {
        const auto found = runProgram({"strings", "-n", "3", "-e", "S", path});
        ASSERT_TRUE(found) << path;
        const FieldTables tables = readFieldTables(kModule, path, kAccess);
        for (const FieldTable& table : tables.tables) {
            for (const auto& record : table.records) {
                for (const FieldValue& v : record) {
                    if (v.empty || (v.storage != StorageType::FixedText && v.storage != StorageType::CountedText))
                        continue;
                    for (const std::string& word : splitOn(v.text, ' ')) {
                        if (word.size() < 3) continue;
                        agreement.count(found->find(word) != std::string::npos,
                                        path + " " + table.name + ": \"" + word + "\" of \"" + v.text + "\"");
                    }
                }
            }
        }
    }
    std::cout << agreement.summary("Access texts (words found by strings)") << "\n";
    EXPECT_GE(agreement.share(), 0.99) << agreement.summary("Access");
}

}  // namespace
}  // namespace vistrel::test
