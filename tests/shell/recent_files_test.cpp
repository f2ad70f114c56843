/*
 * Tests RecentFiles, a most-recent-first list of paths capped at kMaxEntries, along with pruning
 * of missing files, the message that names them, and storage in preferences as one path per line.
 * Add puts a path on top and drops its older copy. Prune asks a predicate about each path. Load
 * and Save go through a Preferences store under kKeyRecentFiles.
 */
#include "shell/recent_files.h"

#include "core/preferences.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace corvanta;
using namespace corvanta::shell;
using Paths = std::vector<std::string>;

TEST(RecentFiles, MostRecentFirstWithoutRepeatsUpToTen)
{
    RecentFiles recent;
    for (int i = 1; i <= 12; ++i)
        recent.Add("/s/" + std::to_string(i) + ".gp5");
    // Twelve adds against the cap keep paths 12 down to 3, and the two oldest fall off the end.
    ASSERT_EQ(recent.Entries().size(), RecentFiles::kMaxEntries);
    EXPECT_EQ(recent.Entries().front(), "/s/12.gp5");
    EXPECT_EQ(recent.Entries().back(), "/s/3.gp5");

    // Opening one again moves it to the top without a second entry.
    recent.Add("/s/7.gp5");
    EXPECT_EQ(recent.Entries(),
              (Paths{"/s/7.gp5", "/s/12.gp5", "/s/11.gp5", "/s/10.gp5", "/s/9.gp5", "/s/8.gp5",
                     "/s/6.gp5", "/s/5.gp5", "/s/4.gp5", "/s/3.gp5"}));
    // An empty path is ignored and leaves the order as it was.
    recent.Add("");
    EXPECT_EQ(recent.Entries().front(), "/s/7.gp5");

    // Remove reports whether the path was there, so the second call returns false and the list
    // goes from ten entries to nine.
    EXPECT_TRUE(recent.Remove("/s/12.gp5"));
    EXPECT_FALSE(recent.Remove("/s/12.gp5"));
    EXPECT_EQ(recent.Entries().size(), 9u);
}

TEST(RecentFiles, MissingFilesArePrunedAndNamed)
{
    RecentFiles recent(Paths{"/a.gp", "/gone1.gp5", "/b.gp", "/gone2.gp3"});
    const std::set<std::string> present = {"/a.gp", "/b.gp"};
    // The predicate returns true for paths to keep; the removed paths come back in list order.
    const Paths gone = recent.Prune([&](const std::string& p) { return present.count(p) > 0; });
    EXPECT_EQ(gone, (Paths{"/gone1.gp5", "/gone2.gp3"}));
    EXPECT_EQ(recent.Entries(), (Paths{"/a.gp", "/b.gp"}));

    EXPECT_EQ(missingFilesMessage({"/gone1.gp5"}),
              "This file is no longer there and was removed from Open Recent:\n/gone1.gp5");
    EXPECT_EQ(missingFilesMessage(gone), "These files are no longer there and were removed from "
                                         "Open Recent:\n/gone1.gp5\n/gone2.gp3");
    // The wording is singular for one path and plural for more, and the message is empty when
    // nothing was removed.
    EXPECT_EQ(missingFilesMessage({}), "");
}

TEST(RecentFiles, StoredOnePathALine)
{
    core::MemoryPreferences prefs;
    EXPECT_TRUE(RecentFiles::Load(prefs).Entries().empty());

    RecentFiles recent;
    recent.Add("/old.gp5");
    recent.Add("/with blank/new.gp");
    recent.Add("/bad\nname.gp");
    recent.Save(prefs);
    // The path holding a newline is left out of the store, which separates paths by newlines; a
    // path with a space is kept as is.
    EXPECT_EQ(prefs.String(kKeyRecentFiles, ""), "/with blank/new.gp\n/old.gp5");
    EXPECT_EQ(RecentFiles::Load(prefs).Entries(), (Paths{"/with blank/new.gp", "/old.gp5"}));

    // Blank lines, repeats and entries past the limit in a hand-edited store are dropped.
    std::string text = "\n/x.gp\n\n/x.gp";
    for (int i = 0; i < 12; ++i)
        text += "\n/" + std::to_string(i) + ".gp";
    prefs.SetString(kKeyRecentFiles, text);
    const RecentFiles loaded = RecentFiles::Load(prefs);
    ASSERT_EQ(loaded.Entries().size(), RecentFiles::kMaxEntries);
    // The store holds /x.gp twice and then /0.gp to /11.gp; once the blanks and the repeat are
    // dropped, the first ten are /x.gp and /0.gp to /8.gp.
    EXPECT_EQ(loaded.Entries()[0], "/x.gp");
    EXPECT_EQ(loaded.Entries()[1], "/0.gp");
    EXPECT_EQ(loaded.Entries()[9], "/8.gp");
}
