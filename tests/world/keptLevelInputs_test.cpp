// Level files that once made the reader fault, kept with the level fuzzer's seeds
// (fuzz/seeds/level): each is read again here, where the sanitizers end the test on an
// overflow or a bad access.
#include "world/levelFixture.h"

#include "platform/worldServices.h"
#include "port/win32/messageBox.h"
#include "world/painter.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST_F(LevelTest, KeptFuzzInputsAreReadAndRunWithoutFault) {
    const std::filesystem::path kept = VESKER_SOURCE_DIR "/fuzz/seeds/level";
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kept)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        ASSERT_FALSE(bytes.empty());
        ++inputs;
        port::win32::ResetShownBoxes();
        EXPECT_EQ(Parse(bytes), 1);
        EXPECT_EQ(port::win32::ShownBoxCount(), 0);
        // What the file made runs a few ticks.
        for (int tick = 0; tick < 3; ++tick) {
            ++gTickCount;
            for (ListNode* node = gPainters.head; node; node = node->next)
                static_cast<Painter*>(node)->Update();
        }
        ClearLevel();
    }
    EXPECT_GE(inputs, 2);
}
