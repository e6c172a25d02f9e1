// Key roles through the default bindings and through bind/clear.
#include "input/key_config.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/vantrel.h"
#include "platform/virtual_key.h"
#include "support/fake_input_source.h"

namespace vantrel {
namespace {

using KeyConfig = CVantrel::CVantrelKeyConfig;

// Roles whose pressed answer is true after the given key went down.
std::set<int> rolesPressedBy(int key) {
    // A fresh input for each key. Each role gets its own fresh edge, because a query may consume a
    // wheel step and pressed only holds in the frame of the press.
    test::FakeInput f;
    KeyConfig config(&f.input);
    std::set<int> roles;
    // Asks every role from 0 through kRoleControlSkip.
    for (int role = 0; role <= CVantrel::kRoleControlSkip; ++role) {
        if (key == CInput::kWheelUp || key == CInput::kWheelDown) {
            f.input.wheel(key == CInput::kWheelUp);  // a fresh step for each role
        } else {
            // Release at t=0, then press at t=16, so that the key is in the frame it went down
            // when the role is asked.
            f.src->held.reset();
            f.input.update(0);
            f.src->held.set(key);
            f.input.update(16);
        }
        if (config.pressed(role)) roles.insert(role);
    }
    return roles;
}

// Each key is mapped to the set of roles that answer pressed for it. 'B' has no default role.
TEST(KeyConfig, DefaultBindingsGiveEachKeyItsRoles) {
    struct Case {
        int key;
        std::set<int> roles;
    } cases[] = {
        {VK_LBUTTON, {0, 4, 10, 13}},
        {CInput::kWheelDown, {0, 4, 8, 10, 13}},
        {VK_RETURN, {0, 4, 10, 13}},
        {VK_RBUTTON, {1, 2, 4, 6, 10, 11, 13}},
        {VK_ESCAPE, {1, 2, 4, 6, 10, 11, 13}},
        {VK_BACK, {2, 3, 4, 6, 10, 11, 13}},
        {VK_SPACE, {3, 4, 10, 11, 13}},
        {CInput::kWheelUp, {4, 5, 7, 10, 11, 13}},
        {VK_UP, {4, 5, 7, 10, 11, 13}},
        {VK_DOWN, {4, 8, 10, 13}},
        {'A', {4, 9, 10, 11, 13}},
        {VK_SHIFT, {4, 10, 11, 12, 13}},
        {VK_CONTROL, {4, 10, 11, 13, 14}},
        {'B', {}},
    };
    for (const auto& c : cases) EXPECT_EQ(rolesPressedBy(c.key), c.roles) << "key " << c.key;
}

// pressed is true only in the update where the key went down, while held stays true for as long as
// the key is down.
TEST(KeyConfig, PressedIsTheEdgeHeldLastsAndAWheelStepServesOneRole) {
    test::FakeInput f;
    KeyConfig config(&f.input);
    f.src->held.set(VK_CONTROL);
    f.input.update(0);
    EXPECT_TRUE(config.pressed(CVantrel::kRoleControlSkip));
    EXPECT_TRUE(config.held(CVantrel::kRoleControlSkip));
    f.input.update(16);
    EXPECT_FALSE(config.pressed(CVantrel::kRoleControlSkip));
    EXPECT_TRUE(config.held(CVantrel::kRoleControlSkip));
    f.src->held.reset();
    f.input.update(32);
    EXPECT_FALSE(config.held(CVantrel::kRoleControlSkip));

    // Roles 0 and 4 both bind wheel down: the first query takes the step.
    f.input.wheel(false);
    EXPECT_TRUE(config.pressed(CVantrel::kRoleAdvance));
    EXPECT_FALSE(config.pressed(CVantrel::kRoleShow));
    // held also consumes the wheel step: the first held answers true and the second answers false.
    f.input.wheel(false);
    EXPECT_TRUE(config.held(CVantrel::kRoleShow));
    EXPECT_FALSE(config.held(CVantrel::kRoleShow));
}

// clear empties a role's key set and also drops its wheel flags.
TEST(KeyConfig, ClearAndBindReplaceARolesKeysAndWheelFlags) {
    test::FakeInput f;
    KeyConfig config(&f.input);
    config.clear(CVantrel::kRoleAutoModeOn);
    EXPECT_TRUE(config.keys().at(CVantrel::kRoleAutoModeOn).empty());
    config.clear(CVantrel::kRoleBacklog);
    EXPECT_FALSE(config.wheelUpBound(CVantrel::kRoleBacklog));

    // 'A' is held, but auto mode has been cleared, so it does not answer.
    f.src->held.set('A');
    f.input.update(0);
    EXPECT_FALSE(config.pressed(CVantrel::kRoleAutoModeOn));

    // A wheel code given to bind sets a wheel flag and is not stored in the key set, which ends up
    // holding only 'Z'.
    config.bind(CVantrel::kRoleAutoModeOn, CInput::kWheelDown);
    config.bind(CVantrel::kRoleAutoModeOn, 'Z');
    EXPECT_EQ(config.keys().at(CVantrel::kRoleAutoModeOn), (std::set<int>{'Z'}));
    f.input.wheel(false);
    EXPECT_TRUE(config.pressed(CVantrel::kRoleAutoModeOn));
    f.src->held.set('Z');
    f.input.update(16);
    EXPECT_TRUE(config.pressed(CVantrel::kRoleAutoModeOn));

    // A replaced map (a loaded save slot) keeps the wheel flags.
    config.setKeys({});
    EXPECT_TRUE(config.wheelDownBound(CVantrel::kRoleAutoModeOn));
    EXPECT_FALSE(config.held(CVantrel::kRoleAutoModeOn));
}

}  // namespace
}  // namespace vantrel
