// The parameter table beside the tag table: every tag the engine registers has
// an entry, and the table names no tag the engine does not register, so the
// scenario checker reads the same tags as the engine runs.
#include "engine/tag_parameters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/vantrel.h"
#include "support/game_folder.h"

namespace vantrel {
namespace {

TEST(TagParameters, EveryRegisteredTagHasAnEntryAndNoOther) {
    test::GameFolder game;
    CVantrel engine(nullptr);
    const std::vector<std::string>& names = engine.tagTable().names();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names)
        EXPECT_NE(findTagParameters(name), nullptr) << "no parameter entry for tag " << name;
    const std::set<std::string> registered(names.begin(), names.end());
    for (const auto& [name, entry] : tagParameterTable())
        EXPECT_TRUE(registered.count(name)) << "parameter entry for unregistered tag " << name;
}

TEST(TagParameters, NamesWhatHandlersReadWithTheKindOfFile) {
    const CTagParameters* lyc = findTagParameters("lyc");
    ASSERT_NE(lyc, nullptr);
    ASSERT_NE(lyc->find("file"), nullptr);
    EXPECT_EQ(lyc->find("file")->kind, TagValueKind::kImageFile);
    EXPECT_EQ(lyc->find("left"), nullptr);

    const CTagParameters* jump = findTagParameters("jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->find("file")->kind, TagValueKind::kScenarioFile);
    EXPECT_EQ(jump->find("label")->kind, TagValueKind::kLabel);

    const CTagParameters* click = findTagParameters("setonclick");
    ASSERT_NE(click, nullptr);
    EXPECT_TRUE(click->handlerRecord);
    EXPECT_NE(click->find("penetration"), nullptr);
    EXPECT_TRUE(findTagParameters("vibrate")->anyParameter);
}

}  // namespace
}  // namespace vantrel
