/*
 * Checks which files the option filters let through, hold back or refuse with an error, and how
 * filters are made, loaded and saved. A filter takes its setting as text through setValue() and
 * judges an item given as a map of property texts. Most tests list their cases in a table for
 * checkCases(), which sets the value, has judge() turn the result or exception into an Outcome,
 * and compares the outcomes by name. Items built by file() are marked as files, because anything
 * else passes unjudged. The last two tests go through FilterFactory and LoadFilters() and write
 * the filters back as XML.
 */
#include "options/ExcludeExtensionFilter.h"
#include "options/FilterFactory.h"
#include "options/IncludeExtensionFilter.h"
#include "options/LoadFilters.h"
#include "options/SmallerThanSizeFilter.h"
#include "options/UnknownFilter.h"
#include "options/YoungerThanAbsoluteDateFilter.h"
#include "options/YoungerThanRelativeDateFilter.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <gtest/gtest.h>
#include <stdexcept>
#include <tinyxml.h>

using namespace qx::options;

namespace {

// The leaf mark is set after the entries are copied, so it wins over a leaf among them. Without it
// a filter would pass the item at once and the case would prove nothing.
FilterProperties file(std::initializer_list<FilterProperties::value_type> entries)
{
    FilterProperties properties(entries);
    properties[L"leaf"] = L"true";
    return properties;
}

// OUT_OF_RANGE: the date library's error for a date that is not in the
// calendar (std::out_of_range); THROWS: any other error.
enum Outcome { PASS, FILTERED, THROWS, OUT_OF_RANGE };

// Gives the words shown in a failed comparison. OUT_OF_RANGE is the fall-through, so a new Outcome
// needs its own branch here.
const char* outcomeName(Outcome outcome)
{
    return outcome == PASS       ? "passes"
           : outcome == FILTERED ? "is filtered out"
           : outcome == THROWS   ? "throws"
                                 : "throws out of range";
}

// Turns a verdict or an exception into one value that a table can hold. The std::out_of_range
// handler must come first: that type derives from std::exception, and the wider handler would
// otherwise report it as THROWS.
Outcome judge(const IFilter& filter, const FilterProperties& properties)
{
    try {
        return filter.matches(properties) ? PASS : FILTERED;
    } catch (const std::out_of_range&) {
        return OUT_OF_RANGE;
    } catch (const std::exception&) {
        return THROWS;
    }
}

struct FilterCase {
    const wchar_t* value;
    FilterProperties properties;
    Outcome expected;
};

// Runs all cases on the same filter object, so each setValue() has to replace the value of the
// case before it completely.
void checkCases(IFilter& filter, const std::vector<FilterCase>& cases)
{
    for (const FilterCase& c : cases) {
        // Called outside judge(), so an exception from here would not count as THROWS. The error
        // cases therefore also show that a bad value is accepted when set and refused only by
        // matches().
        filter.setValue(c.value);
        // Built for the failure message only. The copy from wide to narrow characters there suits
        // the plain ASCII texts of the tables.
        std::wstring item;
        for (const auto& entry : c.properties) {
            item += entry.first + L"=" + entry.second + L" ";
        }
        // Wrapping one side in std::string makes this compare the text; two bare char pointers
        // would be compared by address.
        EXPECT_EQ(outcomeName(judge(filter, c.properties)), std::string(outcomeName(c.expected)))
            << filter.getType() << " value \"" << std::string(c.value, c.value + wcslen(c.value))
            << "\" item " << std::string(item.begin(), item.end());
    }
}

} // namespace

TEST(Filter, EveryKindLetsFoldersThrough)
{
    FilterFactory factory;
    // One item has no leaf entry and the other says false. Their sizes and times are mostly
    // unreadable on purpose of the check: as files they would make some filters throw, for example
    // MAX_SIZE with the value "abc", so a pass shows that the leaf mark is looked at before value
    // and properties.
    const FilterProperties folders[] = {
        {{L"name", L"x.tmp"}, {L"size", L"abc"}, {L"lastModification", L"garbage"}},
        {{L"leaf", L"false"}, {L"name", L"x.tmp"}, {L"size", L"abc"}, {L"lastModification", L"1"}},
    };
    // XYZ is no known type and stands for the filter the factory makes for such words.
    for (const char* type : {"MAX_SIZE", "MIN_DATE", "MAX_AGE", "EXTENSION", "EXCLUDE_EXTENSION", "XYZ"}) {
        std::shared_ptr<IFilter> filter = factory.newFilter(type);
        for (const wchar_t* value : {L"", L"abc", L"10"}) {
            filter->setValue(value);
            for (const FilterProperties& folder : folders) {
                EXPECT_EQ(judge(*filter, folder), PASS) << type;
            }
        }
    }
}

TEST(Filter, MaxSizeKeepsFilesStrictlyBelowTheLimit)
{
    SmallerThanSizeFilter filter;
    EXPECT_EQ(filter.getType(), "MAX_SIZE");
    // The limit itself is already too big: 1048575 passes below 1048576, and 1048576 does not.
    // Reading stops after the leading digits, so "10 MB" means a limit of 10, not ten million. The
    // large pairs need more than 32 bits: 5000000000 cut to 32 bits would be 705032704 and would
    // wrongly pass below 4000000000. The highest limit accepted is 9223372036854775807, and one
    // more throws.
    checkCases(filter, {
                           {L"1048576", file({{L"size", L"1048575"}}), PASS},
                           {L"1048576", file({{L"size", L"1048576"}}), FILTERED},
                           {L"4000000000", file({{L"size", L"3000000000"}}), PASS},
                           {L"4000000000", file({{L"size", L"5000000000"}}), FILTERED},
                           {L"10 MB", file({{L"size", L"9"}}), PASS},
                           {L"10 MB", file({{L"size", L"10"}}), FILTERED},
                           {L" 10", file({{L"size", L"0"}}), PASS},
                           {L"0", file({{L"size", L"0"}}), FILTERED},
                           {L"9223372036854775807", file({{L"size", L"9223372036854775806"}}), PASS},
                           {L"10", file({}), PASS}, // no size: nothing to judge
                           // a limit that cannot be read is an error, never a verdict
                           {L"abc", file({{L"size", L"1"}}), THROWS},
                           {L"", file({{L"size", L"1"}}), THROWS},
                           {L"9223372036854775808", file({{L"size", L"1"}}), THROWS},
                           {L"10", file({{L"size", L"big"}}), THROWS},
                       });
    // judge() reduces an error to THROWS, so its type and exact message are checked here by hand.
    // FAIL() covers the case that nothing is thrown.
    filter.setValue(L"abc");
    try {
        filter.matches(file({{L"size", L"1"}}));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid Size Filter");
    }
}

TEST(Filter, MinDatePassesFilesModifiedOnOrAfterTheDate)
{
    YoungerThanAbsoluteDateFilter filter;
    EXPECT_EQ(filter.getType(), "MIN_DATE");
    // The date itself is included: midnight of 20080101 passes, while one second earlier,
    // 20071231T235959, is filtered out. Text after the eight digits of the value is ignored, as
    // "20080101junk" shows. The error cases hit the file's time and the filter's value alike;
    // 20070229 is one because 2007 has no 29 February, whereas 20240229 is a real day and passes.
    checkCases(filter, {
                           {L"20080101", file({{L"lastModification", L"20080101T000000"}}), PASS},
                           {L"20080101", file({{L"lastModification", L"20071231T235959"}}), FILTERED},
                           {L"20080101", file({{L"lastModification", L"20240229T120000"}}), PASS},
                           {L"20080101junk", file({{L"lastModification", L"20080101T000000"}}), PASS},
                           {L"20080101", file({}), PASS},
                           // a part of either date that is not a number lets every file pass
                           {L"20080101", file({{L"lastModification", L"2008-1-1T000000"}}), PASS},
                           {L"2008/01/01", file({{L"lastModification", L"20080101T000000"}}), PASS},
                           {L"2008/01/01", file({{L"lastModification", L"19990101T000000"}}), PASS},
                           {L"yyyymmdd", file({{L"lastModification", L"19990101T000000"}}), PASS},
                           // a text too short or a date not in the calendar is out of range
                           {L"20080101", file({{L"lastModification", L"2008"}}), OUT_OF_RANGE},
                           {L"20080101", file({{L"lastModification", L"20080001T000000"}}), OUT_OF_RANGE},
                           {L"20080101", file({{L"lastModification", L"20080100T000000"}}), OUT_OF_RANGE},
                           {L"20080101", file({{L"lastModification", L"20070229T000000"}}), OUT_OF_RANGE},
                           {L"", file({{L"lastModification", L"20080101T000000"}}), OUT_OF_RANGE},
                           {L"2008", file({{L"lastModification", L"20080101T000000"}}), OUT_OF_RANGE},
                           {L"20080001", file({{L"lastModification", L"20080101T000000"}}), OUT_OF_RANGE},
                           {L"20080100", file({{L"lastModification", L"20080101T000000"}}), OUT_OF_RANGE},
                           {L"20081301", file({{L"lastModification", L"20080101T000000"}}), OUT_OF_RANGE},
                       });
}

TEST(Filter, MaxAgeCountsDaysBackFromToday)
{
    const boost::gregorian::date today(2024, 3, 1);
    // The filter asks this function for the current day, so a fixed date makes the results
    // repeatable. 1 March 2024 follows a leap day, which the counts below have to cross.
    YoungerThanRelativeDateFilter filter([today] { return today; });
    EXPECT_EQ(filter.getType(), "MAX_AGE");
    // The oldest day let through is today minus the value. For 30 that is 1 March less 30 days, 31
    // January, so 20240131 passes and 20240130 does not. For -1 it is 2 March, which shuts out
    // even a file of today. The last case pairs the unreadable value "abc" with a date outside the
    // calendar and still expects the error: a bad value does not spare the file's date from being
    // checked.
    checkCases(filter, {
                           {L"0", file({{L"lastModification", L"20240301T000000"}}), PASS},
                           {L"0", file({{L"lastModification", L"20240302T000000"}}), PASS},
                           {L"0", file({{L"lastModification", L"20240229T235959"}}), FILTERED},
                           {L"1", file({{L"lastModification", L"20240229T000000"}}), PASS},
                           {L"30", file({{L"lastModification", L"20240131T000000"}}), PASS},
                           {L"30", file({{L"lastModification", L"20240130T000000"}}), FILTERED},
                           {L"0", file({}), PASS},
                           {L"-1", file({{L"lastModification", L"20240301T000000"}}), FILTERED},
                           {L"+1", file({{L"lastModification", L"20240229T000000"}}), PASS},
                           {L"0", file({{L"lastModification", L"yyyymmddT000000"}}), PASS},
                           // a value that is not a decimal integer lets every file pass
                           {L"abc", file({{L"lastModification", L"19990301T000000"}}), PASS},
                           {L"10 days", file({{L"lastModification", L"19990301T000000"}}), PASS},
                           {L"", file({{L"lastModification", L"19990301T000000"}}), PASS},
                           {L"99999999999999999999", file({{L"lastModification", L"19990301T000000"}}), PASS},
                           // a modification time too short or not in the calendar is out of range
                           {L"0", file({{L"lastModification", L"20241"}}), OUT_OF_RANGE},
                           {L"0", file({{L"lastModification", L"20240001T000000"}}), OUT_OF_RANGE},
                           {L"abc", file({{L"lastModification", L"20240100T000000"}}), OUT_OF_RANGE},
                       });
}

TEST(Filter, MaxAgeUsesTheLocalDateByDefault)
{
    // Built without a date function, so the filter has to find the current day by itself.
    YoungerThanRelativeDateFilter filter;
    filter.setValue(L"1");
    // A file a year old is always outside one day, whatever today is.
    const boost::gregorian::date old = boost::gregorian::day_clock::local_day() - boost::gregorian::days(400);
    // to_iso_string() gives the date as eight digits, and the added time completes the form used
    // for lastModification in the other tests. All characters are ASCII, so widening them one by
    // one below is exact.
    const std::string stamp = boost::gregorian::to_iso_string(old) + "T000000";
    EXPECT_FALSE(filter.matches(file({{L"lastModification", std::wstring(stamp.begin(), stamp.end())}})));
}

TEST(Filter, ExtensionValueIsNormalised)
{
    // A value is split at the separators, trimmed, put in lower case, sorted, freed of duplicates
    // and joined with commas. " doc ; PDF ,\ttxt " becomes "doc,pdf,txt" that way. Dot, hyphen,
    // bar and star separate too, so "a-b" is two extensions, while a blank inside, as in "my ext",
    // stays. Separators alone leave an empty value.
    const struct {
        const wchar_t* value;
        const wchar_t* normalised;
    } cases[] = {
        {L"PDF;doc.txt", L"doc,pdf,txt"},
        {L"a-b,c;d|e*f.g", L"a,b,c,d,e,f,g"},
        {L"..,,;", L""},
        {L"", L""},
        {L"Doc,doc,DOC", L"doc"},
        {L" jpg", L"jpg"},
        {L"doc, pdf", L"doc,pdf"},
        {L" doc ; PDF ,\ttxt ", L"doc,pdf,txt"},
        {L"my ext", L"my ext"},
    };
    for (const auto& c : cases) {
        // Both kinds must normalise alike, here through their constructors; the tables of the next
        // two tests reach the same lists through setValue().
        IncludeExtensionFilter filter(c.value);
        EXPECT_EQ(filter.getValue(), c.normalised);
        ExcludeExtensionFilter exclude(c.value);
        EXPECT_EQ(exclude.getValue(), c.normalised);
    }
    IncludeExtensionFilter filter(L"PDF;doc.txt");
    EXPECT_EQ(filter.getExtensions(), (std::list<std::wstring>{L"doc", L"pdf", L"txt"}));
}

TEST(Filter, ExtensionPassesListedExtensionsOnly)
{
    IncludeExtensionFilter filter;
    EXPECT_EQ(filter.getType(), "EXTENSION");
    // Only the part after the last dot counts, without regard to case: archive.tar.gz matches gz
    // but not tar. A file with no extension, with nothing after its dot or with no name at all is
    // filtered out, and an empty list lets no file through.
    checkCases(filter, {
                           {L"PDF;doc.txt", file({{L"name", L"Report.PDF"}}), PASS},
                           {L"PDF;doc.txt", file({{L"name", L"a.doc"}}), PASS},
                           {L"doc, pdf", file({{L"name", L"a.pdf"}}), PASS},
                           {L"PDF;doc.txt", file({{L"name", L"archive.tar.gz"}}), FILTERED},
                           {L"gz", file({{L"name", L"archive.tar.gz"}}), PASS},
                           {L"tar", file({{L"name", L"archive.tar.gz"}}), FILTERED},
                           {L"PDF;doc.txt", file({{L"name", L"README"}}), FILTERED},
                           {L"PDF;doc.txt", file({{L"name", L"ends."}}), FILTERED},
                           {L"PDF;doc.txt", file({}), FILTERED},
                           {L"", file({{L"name", L"a.doc"}}), FILTERED},
                       });
}

TEST(Filter, ExcludeExtensionFiltersListedExtensionsOut)
{
    ExcludeExtensionFilter filter;
    EXPECT_EQ(filter.getType(), "EXCLUDE_EXTENSION");
    // The mirror image of the include filter: whatever has no extension to compare passes, and an
    // empty list excludes nothing. x.tmp.bak passes because its extension is bak.
    checkCases(filter, {
                           {L"tmp", file({{L"name", L"x.TMP"}}), FILTERED},
                           {L"tmp", file({{L"name", L"x.tmp.bak"}}), PASS},
                           {L"tmp", file({{L"name", L"Makefile"}}), PASS},
                           {L"tmp", file({{L"name", L"ends."}}), PASS},
                           {L"tmp", file({}), PASS},
                           {L"", file({{L"name", L"x.tmp"}}), PASS},
                       });
}

TEST(Filter, FactoryMakesEachKindByExactWord)
{
    FilterFactory factory;
    // The words are case-sensitive, so "max_size" counts as unknown. An unknown or empty word
    // still gives a filter, of type NOP, and callers need not expect a null pointer for it.
    const struct {
        const char* word;
        const char* type;
    } cases[] = {
        {"MAX_SIZE", "MAX_SIZE"},   {"MIN_DATE", "MIN_DATE"},
        {"MAX_AGE", "MAX_AGE"},     {"EXTENSION", "EXTENSION"},
        {"EXCLUDE_EXTENSION", "EXCLUDE_EXTENSION"},
        {"max_size", "NOP"},        {"", "NOP"},
        {"SOMETHING_NEW", "NOP"},
    };
    for (const auto& c : cases) {
        std::shared_ptr<IFilter> filter = factory.newFilter(c.word);
        // Must end the test on a null pointer, since the next line dereferences it.
        ASSERT_TRUE(filter) << c.word;
        EXPECT_EQ(filter->getType(), c.type) << c.word;
    }
}

TEST(Filter, XmlOfEachKindRoundTrips)
{
    // The blanks around the first type and value must be gone after loading. The bytes \xc3\xa9
    // are the UTF-8 form of U+00E9, so that entry checks the conversion to wide text and back. The
    // last two entries, an unknown type and none at all, must not be dropped.
    const char* xml = "<filters>"
                      "<filter type=\" MAX_SIZE \"> 1048576 </filter>"
                      "<filter type=\"MIN_DATE\">20080101</filter>"
                      "<filter type=\"MAX_AGE\">30</filter>"
                      "<filter type=\"EXTENSION\">PDF;doc</filter>"
                      "<filter type=\"EXCLUDE_EXTENSION\">tmp</filter>"
                      "<filter type=\"SOMETHING_NEW\">a value \xc3\xa9</filter>"
                      "<filter>untyped</filter>"
                      "</filters>";
    TiXmlDocument doc;
    doc.Parse(xml);
    ASSERT_FALSE(doc.Error());
    FilterFactory factory;
    // Starts with one filter in the list. As exactly the seven from the XML are expected
    // afterwards, loading has to replace the old content, not add to it.
    std::list<std::shared_ptr<IFilter>> filters{std::make_shared<UnknownFilter>()};
    LoadFilters(filters, "filter", *doc.RootElement(), factory);

    // A loaded filter of unknown type reports the word from the XML, or an empty one, rather than
    // the NOP of a filter fresh from the factory. This is what lets it be saved again unchanged.
    const struct {
        const char* type;
        const wchar_t* value;
    } expected[] = {
        {"MAX_SIZE", L"1048576"},      {"MIN_DATE", L"20080101"},         {"MAX_AGE", L"30"},
        {"EXTENSION", L"doc,pdf"},     {"EXCLUDE_EXTENSION", L"tmp"},     {"SOMETHING_NEW", L"a value \u00e9"},
        {"", L"untyped"},
    };
    // Ends the test on a wrong count, because the loop below moves the list iterator along with
    // the table and would run past the end of a shorter list.
    ASSERT_EQ(filters.size(), sizeof expected / sizeof expected[0]);
    auto filter = filters.begin();
    for (const auto& e : expected) {
        EXPECT_EQ((*filter)->getType(), e.type);
        EXPECT_EQ((*filter)->getValue(), e.value);
        ++filter;
    }
    // The last filter is the untyped one; not knowing what to check, it lets a file through.
    EXPECT_TRUE(filters.back()->matches(file({{L"size", L"1"}})));

    TiXmlElement saved("filters");
    for (const auto& f : filters) {
        // LinkEndChild() takes ownership of the new element, so nothing is deleted here. It
        // returns a plain node, hence the ToElement().
        TiXmlElement* element = saved.LinkEndChild(new TiXmlElement("filter"))->ToElement();
        f->save(*element);
    }
    TiXmlPrinter printer;
    saved.Accept(&printer);
    // The normalised form is what gets saved: "PDF;doc" went in and "doc,pdf" comes out. An absent
    // type returns as an empty attribute. The layout, four blanks and line feeds, is the printer's
    // default.
    EXPECT_EQ(printer.Str(), "<filters>\n"
                             "    <filter type=\"MAX_SIZE\">1048576</filter>\n"
                             "    <filter type=\"MIN_DATE\">20080101</filter>\n"
                             "    <filter type=\"MAX_AGE\">30</filter>\n"
                             "    <filter type=\"EXTENSION\">doc,pdf</filter>\n"
                             "    <filter type=\"EXCLUDE_EXTENSION\">tmp</filter>\n"
                             "    <filter type=\"SOMETHING_NEW\">a value \xc3\xa9</filter>\n"
                             "    <filter type=\"\">untyped</filter>\n"
                             "</filters>\n");
}
