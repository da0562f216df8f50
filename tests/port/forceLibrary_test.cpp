/*
 * Checks when the force-feedback library can be loaded and what its functions answer without a
 * stick. The fixture saves two environment variables and puts them back; each test sets them, then
 * loads through LoadLibraryA, as a program would. The outcome depends on the setting, the headless
 * flag, the fake stick and the haptic devices present.
 */
#include "port/iforce/iforce.h"
#include "port/win32/module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace port::win32;

namespace {

// Restores the settings the library's presence depends on, and unplugs the fake stick.
class ForceLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        saved_headless = Read("VESKER_HEADLESS");
        saved_setting = Read("VESKER_FORCE_FEEDBACK");
        // Each test starts with no setting, whatever the surrounding environment holds. The
        // headless flag is set by the tests themselves.
        unsetenv("VESKER_FORCE_FEEDBACK");
    }
    void TearDown() override {
        Restore("VESKER_HEADLESS", saved_headless);
        Restore("VESKER_FORCE_FEEDBACK", saved_setting);
        port::iforce::UseFakeStick(0);
    }
    // Keeps an unset variable apart from an empty one, so Restore can unset it again. The value is
    // copied because a later setenv may invalidate the pointer from getenv.
    static std::optional<std::string> Read(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Loads and at once frees the library; whether it loaded.
    static bool Loads() {
        HMODULE library = LoadLibraryA(port::iforce::kLibraryName);
        if (!library) return false;
        // Freed at once, so that one case's load cannot still be in place when the next case asks.
        EXPECT_EQ(FreeLibrary(library), 1);
        return true;
    }
    std::optional<std::string> saved_headless;
    std::optional<std::string> saved_setting;
};

} // namespace

TEST_F(ForceLibrary, InstalledOnlyWhereItCanWorkOrWhenAsked) {
    struct Case {
        const char* setting; // null: unset
        int fakePort;
        bool loads;
    };
    // With no fake stick only "on" loads the library, so "yes" counts as no request. Fake port 2
    // loads it even when the setting is "off".
    const Case cases[] = {
        {nullptr, 0, false},                     // headless: no device can answer, so no library
        {"off", 0, false},   {"yes", 0, false},  // only "on" asks for it
        {"on", 0, true},     {nullptr, 2, true}, // a test's fake stick brings its library
        {"off", 2, true},
    };
    setenv("VESKER_HEADLESS", "1", 1);
    for (const Case& c : cases) {
        std::string label =
            std::string(c.setting ? c.setting : "unset") + " fake " + std::to_string(c.fakePort);
        if (c.setting)
            setenv("VESKER_FORCE_FEEDBACK", c.setting, 1);
        else
            unsetenv("VESKER_FORCE_FEEDBACK");
        // Set in each round, including to 0, so a stick from the case before does not linger.
        port::iforce::UseFakeStick(c.fakePort);
        // The direct query and a real load must give the same answer.
        EXPECT_EQ(port::iforce::Installed(), c.loads) << label;
        EXPECT_EQ(Loads(), c.loads) << label;
    }
}

TEST_F(ForceLibrary, WithADisplayItFollowsTheHapticDevices) {
    setenv("VESKER_HEADLESS", "0", 1);
    // The expected value is taken from the machine itself, so the test holds with or without a
    // haptic device attached.
    EXPECT_EQ(Loads(), port::iforce::HapticDevices() > 0);
    setenv("VESKER_FORCE_FEEDBACK", "off", 1);
    EXPECT_FALSE(Loads()) << "off wins over a device";
    setenv("VESKER_FORCE_FEEDBACK", "on", 1);
    EXPECT_TRUE(Loads());
}

TEST_F(ForceLibrary, LoadsByNameAndItsStickIsAbsentWithoutAHapticDevice) {
    setenv("VESKER_HEADLESS", "1", 1);
    // Asking for the library makes it load in headless mode, but it brings no stick; the calls
    // below rely on that difference.
    setenv("VESKER_FORCE_FEEDBACK", "on", 1);
    EXPECT_EQ(LoadLibraryA("other.dll"), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    HMODULE library = LoadLibraryA("IForce.DLL");
    ASSERT_NE(library, nullptr);
    const char* names[] = {"_SetJoystickPort",
                           "_InitStick",
                           "_CloseStick",
                           "_EnableForces",
                           "_DisableForces",
                           "_ClearForces",
                           "_Jolt",
                           "_XYVectorForce",
                           "_VectorForceClear",
                           "_XSpring",
                           "_YSpring",
                           "_XSpringClear",
                           "_YSpringClear",
                           "_YVibration",
                           "_YVibrationClear",
                           "_Buffeting",
                           "_BuffetingClear"};
    for (const char* name : names) EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
    EXPECT_EQ(GetProcAddress(library, "_Nothing"), nullptr);
    // GetProcAddress returns an untyped address, so each cast must fit the function's arguments:
    // one for the port and the start, three for the jolt.
    auto setPort =
        reinterpret_cast<port::iforce::Entry1>(GetProcAddress(library, "_SetJoystickPort"));
    auto init = reinterpret_cast<port::iforce::Entry1>(GetProcAddress(library, "_InitStick"));
    auto jolt = reinterpret_cast<port::iforce::Entry3>(GetProcAddress(library, "_Jolt"));
    // Choosing a port succeeds for each of the four, while starting the stick returns 0 on each
    // because none is there.
    for (int port = 1; port <= 4; ++port) {
        EXPECT_EQ(setPort(port), 1);
        EXPECT_EQ(init(0), 0) << port;
    }
    EXPECT_EQ(jolt(50, 90, 100), 0) << "no stick: the effect fails";
    // The setting counts when the library is loaded; removing it now must not disturb a handle
    // already held.
    unsetenv("VESKER_FORCE_FEEDBACK");
    EXPECT_NE(GetProcAddress(library, "_Jolt"), nullptr) << "a loaded library stays until freed";
    EXPECT_EQ(FreeLibrary(library), 1);
    // Once freed, the handle finds no functions, and freeing it a second time reports 0.
    EXPECT_EQ(GetProcAddress(library, "_Jolt"), nullptr) << "freed";
    EXPECT_EQ(FreeLibrary(library), 0);
}
