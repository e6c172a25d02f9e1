/*
 * Checks the variable tables: a plain CVariables table, and CVantrelVariables with its change
 * flags, local frames, save-data groups and system variables. A flag is raised only by a set that
 * creates a variable or changes its value, and only for names that start with "g." or "s."; take
 * reads a flag and clears it. Pushed frames shadow reads, while writes go to the store's own
 * table.
 */
#include <gtest/gtest.h>

#include "variable/vantrel_variables.h"

namespace vantrel {
namespace {

// Missing names read as 0 or "". Erasing an unknown name does nothing, but erasing with an empty
// name clears the table, which is why A is gone at the end.
TEST(CVariablesTest, MissingNamesAndErase) {
    CVariables table;
    EXPECT_EQ(table.findVariable("a"), nullptr);
    EXPECT_EQ(table.getNumber("a"), 0);
    EXPECT_EQ(table.getString("a"), "");
    table.setNumber("a", 3);
    table.setString("A", "text");
    EXPECT_EQ(table.getNumber("a"), 3);
    EXPECT_EQ(table.getString("A"), "text") << "names are case-sensitive";
    table.eraseVariable("a");
    EXPECT_EQ(table.findVariable("a"), nullptr);
    EXPECT_NE(table.findVariable("A"), nullptr);
    table.eraseVariable("missing");
    table.eraseVariable("");
    EXPECT_TRUE(table.variables().empty());
}

// A set whose value reads the same as the stored one is not a change and keeps the stored type:
// "05" and 5 are equal, and the text stays "05".
TEST(CVantrelVariablesTest, SettingTheSameValueChangesNothing) {
    CVantrelVariables store;
    store.setString("s.v", "5");
    ASSERT_TRUE(store.takeSystemChanged());

    store.setNumber("s.v", 5);
    EXPECT_FALSE(store.takeSystemChanged());
    EXPECT_TRUE(store.findVariable("s.v")->isString()) << "it stays a string";

    store.setString("s.v", "05");
    EXPECT_TRUE(store.takeSystemChanged());
    store.setNumber("s.v", 5);  // "05" reads as 5
    EXPECT_FALSE(store.takeSystemChanged());
    EXPECT_EQ(store.getString("s.v"), "05");

    store.setNumber("g.n", 7);
    ASSERT_TRUE(store.takeGlobalChanged());
    store.setString("g.n", "7");
    EXPECT_FALSE(store.takeGlobalChanged());
    EXPECT_FALSE(store.findVariable("g.n")->isString()) << "it stays a number";
    store.setNumber("g.n", 8);
    EXPECT_TRUE(store.takeGlobalChanged());
    EXPECT_FALSE(store.takeGlobalChanged()) << "taking a flag clears it";

    // Creating a variable counts as a change even when its value is 0.
    store.setNumber("g.zero", 0);
    EXPECT_TRUE(store.takeGlobalChanged()) << "creating a variable is a change";
}

// The prefix must be exactly "g." or "s." at the very start, and case matters: "g.s.a" is global
// only, "s." alone is system, and "s", "G.a" and "xg.a" raise nothing.
TEST(CVantrelVariablesTest, ChangeFlagsFollowThePrefix) {
    struct Case {
        const char* name;
        bool global;
        bool system;
    } cases[] = {
        {"g.a", true, false},   {"s.a", false, true},   {"t.a", false, false}, {"a", false, false},
        {"xg.a", false, false}, {"g.s.a", true, false}, {"G.a", false, false}, {"s", false, false},
        {"g", false, false},    {"s.", false, true},
    };
    for (const Case& c : cases) {
        CVantrelVariables store;
        store.setNumber(c.name, 1);
        EXPECT_EQ(store.takeGlobalChanged(), c.global) << c.name;
        EXPECT_EQ(store.takeSystemChanged(), c.system) << c.name;
        store.setString(c.name, "two");
        EXPECT_EQ(store.takeGlobalChanged(), c.global) << c.name;
        EXPECT_EQ(store.takeSystemChanged(), c.system) << c.name;
    }
}

TEST(CVantrelVariablesTest, LocalFramesShadowAndWritesGoToTheOwnTable) {
    CVantrelVariables store(kUtf8);
    store.setString("x", "own");
    store.setNumber("y", 1);
    // Popping with no frame returns false, and a new frame takes the store's character set.
    EXPECT_FALSE(store.popLocalFrame());
    EXPECT_EQ(store.topLocalFrame(), nullptr);

    store.pushLocalFrame();
    CVantrelVariables* lower = store.topLocalFrame();
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->characterSet(), kUtf8);
    lower->setString("x", "lower");
    lower->setString("z", "only in lower");
    EXPECT_EQ(store.getString("x"), "lower");

    store.pushLocalFrame();
    CVantrelVariables* top = store.topLocalFrame();
    top->setString("x", "top");
    EXPECT_EQ(store.getString("x"), "top");
    // Only the top frame is searched, so z in the lower frame stays hidden until the top is
    // popped.
    EXPECT_EQ(store.findVariable("z"), nullptr) << "only the top frame is searched";
    EXPECT_EQ(store.getString("z"), "");
    EXPECT_EQ(store.getNumber("y"), 1) << "names missing in the frame read from the own table";

    // Writes through the store go to its own table even while a frame shadows the name, and the
    // value appears once the frames are gone.
    store.setString("x", "written");
    EXPECT_EQ(store.getString("x"), "top") << "the frame's value still reads";
    EXPECT_EQ(top->getString("x"), "top");
    EXPECT_EQ(store.variables().at("x").getString(), "written");

    EXPECT_TRUE(store.popLocalFrame());
    EXPECT_EQ(store.getString("x"), "lower");
    EXPECT_EQ(store.getString("z"), "only in lower");
    EXPECT_TRUE(store.popLocalFrame());
    EXPECT_EQ(store.getString("x"), "written");
    EXPECT_FALSE(store.popLocalFrame());
}

// Erasing with an empty name clears the store's own table but leaves the frame and its variables
// in place.
TEST(CVantrelVariablesTest, EraseAllEmptiesTheOwnTableOnly) {
    CVantrelVariables store;
    store.setNumber("s.a", 1);
    store.setNumber("g.a", 1);
    store.setNumber("a", 1);
    store.pushLocalFrame();
    store.topLocalFrame()->setNumber("b", 2);
    store.eraseVariable("");
    EXPECT_TRUE(store.variables().empty());
    EXPECT_EQ(store.getNumber("b"), 2);
}

// prefixedVariables returns one group as text. gameVariables skips the s., g. and t. names but
// keeps xs.a. exportVariables includes all five. setVariables writes strings, adds new names,
// removes none and raises the flags.
TEST(CVantrelVariablesTest, GroupsForSaveData) {
    CVantrelVariables store;
    store.setNumber("s.vol", 10);
    store.setNumber("g.seen", 3);
    store.setString("t.tmp", "x");
    store.setNumber("game", -1);
    store.setString("xs.a", "y");

    using Map = CVantrelVariables::StringMap;
    EXPECT_EQ(store.prefixedVariables("s."), (Map{{"s.vol", "10"}}));
    EXPECT_EQ(store.prefixedVariables("g."), (Map{{"g.seen", "3"}}));
    EXPECT_EQ(store.gameVariables(), (Map{{"game", "-1"}, {"xs.a", "y"}}));

    std::map<std::string, std::string> all;
    store.exportVariables(all);
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(all["s.vol"], "10");

    // Restoring a group sets strings and removes nothing.
    store.setVariables({{"g.seen", "4"}, {"g.new", "n"}});
    EXPECT_EQ(store.getString("g.seen"), "4");
    EXPECT_TRUE(store.findVariable("g.seen")->isString());
    EXPECT_EQ(store.getString("game"), "-1");
    EXPECT_TRUE(store.takeGlobalChanged());
}

// setSystemDefaults sets the volumes and the auto-mode wait to 1000. setSystemVariables overwrites
// the version numbers and paths and clears the status flags, so calling it again with the same
// values is not a change.
TEST(CVantrelVariablesTest, SystemVariables) {
    CVantrelVariables store;
    store.setSystemDefaults();
    for (const char* name : {"s.bgmvol", "s.sevol", "s.voicevol", "s.automodewait"}) {
        EXPECT_EQ(store.getNumber(name), 1000) << name;
    }
    store.setNumber("s.engineversion", 1);
    store.setNumber("s.status.automode", 1);
    store.setSystemVariables("/games/one", "/home/u/.local/share/one");
    EXPECT_EQ(store.getNumber("s.opengles2capable"), 0);
    EXPECT_EQ(store.getNumber("s.engineversion"), 1551);
    EXPECT_EQ(store.getNumber("s.minimumsupportversion"), 1103);
    EXPECT_EQ(store.getNumber("s.savedataversion"), 1000);
    EXPECT_EQ(store.getString("s.datapath"), "/games/one");
    EXPECT_EQ(store.getString("s.savepath"), "/home/u/.local/share/one");
    EXPECT_NE(store.getString("s.copyright").find("Vantrel"), std::string::npos);
    EXPECT_EQ(store.getNumber("s.status.automode"), 0);
    EXPECT_EQ(store.getNumber("s.status.commandskip"), 0);
    EXPECT_EQ(store.getNumber("s.status.controlskip"), 0);
    EXPECT_EQ(store.getString("s.builddate"), "Tue Dec 25 04:36:13 2012");
    EXPECT_TRUE(store.takeSystemChanged());
    store.setSystemVariables("/games/one", "/home/u/.local/share/one");
    EXPECT_FALSE(store.takeSystemChanged()) << "setting them again changes nothing";
}

}  // namespace
}  // namespace vantrel
