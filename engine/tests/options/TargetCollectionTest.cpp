// unity-build: off
#include "options/TargetCollection.h"
#include "tools/Strings.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

using namespace qx::options;

namespace {

// URIs that are the same place written twice ("/a" and "/a/"), the empty
// URI, "/", and neighbours that sort between a folder and its children
// ("/a.b" lies between "/a" and "/a/").
const std::vector<std::wstring> kAwkwardUris = {L"",     L"/",   L"/a",     L"/a/",    L"/a/b",    L"/a/b/",
                                                L"/a.b", L"/a!", L"/a/b/c", L"/ab",    L"/a//",    L"/b",
                                                L"/b/a", L"x",   L"x/",     L"/a/b.c", L"/a/b/c/d"};

// The collection as "+uri" / "-uri" words, in list order.
std::vector<std::wstring> listed(const TargetCollection& collection)
{
    std::vector<std::wstring> words;
    for (const auto& target : collection.getTargets()) {
        words.push_back((target->isInclude() ? L"+" : L"-") + target->getUri());
    }
    return words;
}

void apply(TargetCollection& collection, const std::vector<std::wstring>& steps)
{
    for (const std::wstring& step : steps) {
        if (step[0] == L'+') {
            collection.includeUri(step.substr(1));
        } else {
            collection.excludeUri(step.substr(1));
        }
    }
}

std::string print(const TiXmlElement& element)
{
    TiXmlPrinter printer;
    element.Accept(&printer);
    return printer.Str();
}

} // namespace

TEST(Target, ContainsItselfAndWhatLiesBelow)
{
    const struct {
        const wchar_t* target;
        const wchar_t* key;
        bool contained;
    } cases[] = {
        {L"/a", L"/a", true},      {L"/a", L"/a/", true},    {L"/a/", L"/a", true},
        {L"/a", L"/a/b", true},    {L"/a", L"/ab", false},   {L"/a/b", L"/a", false},
        {L"/a", L"", false},       {L"", L"", true},         {L"", L"/anything", true},
        {L"/A", L"/a/b", false},   {L"/a", L"/a/./b", true}, {L"/a/b", L"/a/../a/b", false},
        {L"/", L"/x", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Target(c.target, true).contains(c.key), c.contained)
            << std::string(c.target, c.target + wcslen(c.target)) << " / "
            << std::string(c.key, c.key + wcslen(c.key));
    }
}

TEST(TargetCollection, AddingKeepsTheFewestSortedTargets)
{
    const struct {
        std::vector<std::wstring> steps;
        std::vector<std::wstring> expected;
    } cases[] = {
        {{L"+/a", L"-/a/b"}, {L"-/a/b", L"+/a"}},
        {{L"+/a", L"-/a/b", L"+/a/b"}, {L"+/a"}},
        {{L"+/a", L"-/a/b", L"+/a/b/c", L"-/a"}, {}},
        {{L"-/x"}, {}},
        {{L"+/a", L"+/a/b", L"+/a"}, {L"+/a"}},
        {{L"+/a/b", L"+/a"}, {L"+/a"}},
        {{L"+/a", L"-/a/b", L"-/a/b/c"}, {L"-/a/b", L"+/a"}},
        {{L"+/b", L"+/a", L"+/ab"}, {L"+/b", L"+/ab", L"+/a"}},
        {{L"+/a", L"+/b", L"+"}, {L"+"}},
        {{L"+", L"-/a", L"+/a/b"}, {L"+/a/b", L"-/a", L"+"}},
        {{L"+/a", L"-/a/b", L"+/a/b/c", L"-/a/b/c/d"}, {L"-/a/b/c/d", L"+/a/b/c", L"-/a/b", L"+/a"}},
    };
    for (const auto& c : cases) {
        TargetCollection collection;
        apply(collection, c.steps);
        EXPECT_EQ(listed(collection), c.expected);
    }
}

TEST(TargetCollection, ClosestTargetDecidesInclusion)
{
    TargetCollection collection;
    apply(collection, {L"+/a", L"-/a/b", L"+/a/b/c"});
    const struct {
        const wchar_t* uri;
        bool included;
        bool childIncluded;
        bool childExcluded;
    } cases[] = {
        {L"/a", true, true, true},     {L"/a/", true, true, true},     {L"/a/c", true, false, false},
        {L"/a/b", false, true, false}, {L"/a/b/x", false, false, false}, {L"/a/b/c", true, false, false},
        {L"/a/b/c/d", true, false, false}, {L"/ab", false, false, false}, {L"/", false, true, true},
        {L"", false, true, true},
    };
    for (const auto& c : cases) {
        const std::string uri(c.uri, c.uri + wcslen(c.uri));
        EXPECT_EQ(collection.isUriIncluded(c.uri), c.included) << uri;
        EXPECT_EQ(collection.hasChildrenUriIncluded(c.uri), c.childIncluded) << uri;
        EXPECT_EQ(collection.hasChildrenUriExcluded(c.uri), c.childExcluded) << uri;
    }
    EXPECT_EQ(collection.getIncludedTargets().size(), 2u);
    ASSERT_EQ(collection.getExcludedTargets().size(), 1u);
    EXPECT_EQ(collection.getExcludedTargets().front()->getUri(), L"/a/b");
}

TEST(TargetCollection, EmptyCollectionIncludesNothing)
{
    TargetCollection collection;
    for (const wchar_t* uri : {L"", L"/", L"/a"}) {
        EXPECT_FALSE(collection.isUriIncluded(uri));
        EXPECT_FALSE(collection.hasChildrenUriIncluded(uri));
        EXPECT_FALSE(collection.hasChildrenUriExcluded(uri));
    }
}

TEST(TargetCollection, EmptyUriIncludesEverything)
{
    TargetCollection collection;
    apply(collection, {L"+/a", L"+/b/c", L"+"});
    EXPECT_TRUE(collection.isUriIncluded(L"/zzz"));
    EXPECT_TRUE(collection.isUriIncluded(L""));
    // The same place, but a different text for the child queries.
    collection.clear();
    apply(collection, {L"+/a/"});
    EXPECT_TRUE(collection.isUriIncluded(L"/a"));
    EXPECT_TRUE(collection.hasChildrenUriIncluded(L"/a"));
    EXPECT_FALSE(collection.hasChildrenUriIncluded(L"/a/"));
}

TEST(TargetCollection, CopyOwnsItsTargets)
{
    TargetCollection original;
    apply(original, {L"+/a", L"-/a/b"});
    TargetCollection copy(original);
    EXPECT_EQ(listed(copy), listed(original));
    copy.getTargets().front()->setInclude(true);
    EXPECT_FALSE(original.getTargets().front()->isInclude());
}

TEST(TargetCollection, XmlIsAscendingAndLoadNormalises)
{
    TargetCollection collection;
    apply(collection, {L"+/a", L"-/a/b", L"+/home/\u00e9t\u00e9"});
    TiXmlElement saved("targets");
    collection.save(saved);
    EXPECT_EQ(print(saved), "<targets>\n"
                            "    <target>/a</target>\n"
                            "    <target include=\"false\">/a/b</target>\n"
                            "    <target>/home/\xc3\xa9t\xc3\xa9</target>\n"
                            "</targets>\n");

    const struct {
        const char* xml;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"<targets><target>/a</target><target include=\"false\">/a/b</target></targets>", {L"-/a/b", L"+/a"}},
        {"<targets><target include=\"false\">/a/b</target><target>/a</target></targets>", {L"-/a/b", L"+/a"}},
        {"<targets><target include=\"false\"> /a/b\n</target><target include=\"true\">/a</target>"
         "<target>/a/c</target><target include=\"false\">/x</target></targets>",
         {L"-/a/b", L"+/a"}},
        {"<targets><target include=\"no\">/a</target></targets>", {}},
        {"<targets><target/></targets>", {L"+"}},
        {"<targets/>", {}},
    };
    for (const auto& c : cases) {
        TiXmlDocument doc;
        doc.Parse(c.xml);
        ASSERT_FALSE(doc.Error()) << c.xml;
        TargetCollection loaded;
        apply(loaded, {L"+/previous"});
        loaded.load(*doc.RootElement());
        EXPECT_EQ(listed(loaded), c.expected) << c.xml;
    }
}

namespace {

// The collection exactly as defined: add is "give the new target's flag to
// every target it contains, append it, stable-sort descending", then clean
// walks the list from its end and adds back (the same way) each target
// whose verdict the ones kept so far do not already give. Quadratic, but
// plainly right; the engine's collection must keep the same list.
class ModelCollection {
  public:
    struct T {
        std::wstring uri;
        bool include;
    };
    void add(const T& t)
    {
        doAdd(t);
        clean();
    }
    void load(std::vector<T> read)
    {
        list.clear();
        std::stable_sort(read.begin(), read.end(), [](const T& a, const T& b) { return a.uri > b.uri; });
        for (auto it = read.rbegin(); it != read.rend(); ++it)
            add(*it);
    }
    std::vector<std::wstring> words() const
    {
        std::vector<std::wstring> out;
        for (const auto& t : list)
            out.push_back((t->include ? L"+" : L"-") + t->uri);
        return out;
    }

  private:
    void doAdd(const T& t)
    {
        for (const auto& e : list) {
            if (Target(t.uri, t.include).contains(e->uri))
                e->include = t.include;
        }
        list.push_back(std::make_shared<T>(t));
        std::stable_sort(list.begin(), list.end(),
                         [](const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) { return a->uri > b->uri; });
    }
    bool included(const std::wstring& uri) const
    {
        for (const auto& t : list) {
            if (Target(t->uri, t->include).contains(uri))
                return t->include;
        }
        return false;
    }
    void clean()
    {
        std::vector<std::shared_ptr<T>> previous;
        previous.swap(list);
        for (auto it = previous.rbegin(); it != previous.rend(); ++it) {
            if (included((*it)->uri) != (*it)->include)
                doAdd(**it);
        }
    }
    std::vector<std::shared_ptr<T>> list;
};

} // namespace

// Loading many targets takes one sort, and including or excluding one sorts
// once; both must give exactly the list the definition gives, for URIs that
// are the same place written twice ("/a" and "/a/"), the empty URI, "/",
// repeats with opposite flags, and neighbours that sort between a folder
// and its children ("/a.b" lies between "/a" and "/a/").
TEST(TargetCollection, LoadAndAddGiveTheDefinedListForAnyTargets)
{
    const std::vector<std::wstring>& uris = kAwkwardUris;
    std::mt19937 random(777);
    for (int round = 0; round < 4000; ++round) {
        std::vector<ModelCollection::T> read;
        const int count = static_cast<int>(random() % 12);
        TiXmlElement element("targets");
        for (int i = 0; i < count; ++i) {
            ModelCollection::T t{uris[random() % uris.size()], random() % 3 != 0};
            read.push_back(t);
            TiXmlElement* child = element.InsertEndChild(TiXmlElement("target"))->ToElement();
            if (!t.include)
                child->SetAttribute("include", "false");
            child->InsertEndChild(TiXmlText(qx::tools::narrow(t.uri)));
        }
        ModelCollection model;
        model.load(read);
        TargetCollection collection;
        collection.load(element);
        ASSERT_EQ(listed(collection), model.words()) << "round " << round << ": " << print(element);

        for (int step = 0; step < 4; ++step) {
            ModelCollection::T t{uris[random() % uris.size()], random() % 2 != 0};
            model.add(t);
            collection.add(Target(t.uri, t.include));
            ASSERT_EQ(listed(collection), model.words()) << "round " << round << " step " << step;
        }
    }
}

// Including many URIs at once (a drop of many files) gives the list that
// including them one by one gives, over any collection: the inclusions
// override the exclusions they contain, the empty URI contains everything,
// and repeats and places written twice collapse as before.
TEST(TargetCollection, IncludingManyAtOnceGivesWhatOneByOneGives)
{
    const std::vector<std::wstring>& uris = kAwkwardUris;
    std::mt19937 random(4242);
    for (int round = 0; round < 4000; ++round) {
        TargetCollection oneByOne;
        const int before = static_cast<int>(random() % 8);
        for (int i = 0; i < before; ++i)
            oneByOne.add(Target(uris[random() % uris.size()], random() % 2 != 0));
        TargetCollection atOnce(oneByOne);
        std::vector<std::wstring> included;
        const int count = static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            // The empty URI is drawn rarely, so that most rounds keep exclusions.
            const std::wstring& uri = uris[random() % uris.size()];
            if (!uri.empty() || random() % 4 == 0)
                included.push_back(uri);
        }
        for (const std::wstring& uri : included)
            oneByOne.includeUri(uri);
        atOnce.includeUris(included);
        ASSERT_EQ(listed(atOnce), listed(oneByOne)) << "round " << round;
    }
}

// A folder with no target at or below its entries decides them as itself:
// over any collection, each entry of such a folder is included exactly when
// the folder is (the walks then ask once per folder). The answer itself is
// checked on a fixed collection, so that "never" cannot pass.
TEST(TargetCollection, AFolderWithNoTargetBelowDecidesItsEntriesAsItself)
{
    TargetCollection fixed;
    apply(fixed, {L"+/a", L"-/a/b", L"+/a/b/c"});
    const struct {
        const wchar_t* folder;
        bool alike;
    } cases[] = {
        {L"/a", false},   {L"/a/b", false}, {L"/a/b/c", true}, {L"/a/c", true}, {L"/ab", true},
        {L"/a/b/", false}, {L"", false},    {L"/", false},     {L"/x/y", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixed.decidesEntriesAsFolder(c.folder), c.alike) << qx::tools::narrow(c.folder);

    const std::vector<std::wstring> names = {L"a", L"b", L"c", L"b.c", L"d", L"x", L"\u00e9"};
    std::mt19937 random(1977);
    int decided = 0;
    for (int round = 0; round < 2000; ++round) {
        TargetCollection collection;
        const int count = static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i)
            collection.add(Target(kAwkwardUris[random() % kAwkwardUris.size()], random() % 2 != 0));
        for (const std::wstring& folder : kAwkwardUris) {
            if (!collection.decidesEntriesAsFolder(folder))
                continue;
            ++decided;
            for (const std::wstring& name : names)
                ASSERT_EQ(collection.isUriIncluded(folder + L"/" + name), collection.isUriIncluded(folder))
                    << "round " << round << ": " << qx::tools::narrow(folder + L"/" + name);
        }
    }
    EXPECT_GT(decided, 1000);
}
