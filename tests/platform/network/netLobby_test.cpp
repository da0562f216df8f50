// The network dialogs driven headless through their controls: the lobby's modes, values,
// level lists, chat, ping and ready rules, and the connection dialog hosting on loopback.
#include "netFixture.h"

#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "port/win32/messageBox.h"
#include "support/golden.h"
#include "support/portBlock.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace port::win32;

namespace {

namespace fs = std::filesystem;

// What the lobby showed at its last pass.
struct Seen {
    std::string valueCaption;
    std::string value;
    std::vector<std::string> levels;
    std::vector<std::pair<std::string, LPARAM>> chat;
    std::vector<std::string> home;
    bool readyVisible = false;
    bool cancelWaitVisible = false;
};
Seen gSeen;
void (*gOnPass)(HDLG) = nullptr;

std::vector<std::pair<std::string, LPARAM>> Items(HDLG d, int id) {
    std::vector<std::pair<std::string, LPARAM>> items;
    const LRESULT n = SendDlgItemMessage(d, id, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char text[200];
        SendDlgItemMessage(d, id, LB_GETTEXT, WPARAM(i), LPARAM(text));
        items.emplace_back(text, SendDlgItemMessage(d, id, LB_GETITEMDATA, WPARAM(i), 0));
    }
    return items;
}

void Watch(HDLG d) {
    if (GetDialogResource(d) != kNetLobbyDialog) return;
    char text[64];
    GetDlgItemText(d, kIdValueCaption, text, sizeof text);
    gSeen.valueCaption = text;
    GetDlgItemText(d, kIdValue, text, sizeof text);
    gSeen.value = text;
    gSeen.levels.clear();
    for (const auto& item : Items(d, kIdLevel)) gSeen.levels.push_back(item.first);
    gSeen.chat = Items(d, kIdChatList);
    gSeen.home.clear();
    for (const auto& item : Items(d, kIdHomeList)) gSeen.home.push_back(item.first);
    gSeen.readyVisible = IsDlgItemVisible(d, kIdReady);
    gSeen.cancelWaitVisible = IsDlgItemVisible(d, kIdCancelWait);
    if (gOnPass) gOnPass(d);
}

class NetLobby : public NetSessionFixture {
protected:
    static void SetUpTestSuite() {
        root = new fs::path(testsupport::MakeTempDir("vesker-lobby"));
        fs::create_directories(*root / "levels" / "info");
        Write("mpwarl.rss", "2\nArena One\n\nArena Two\n");
        Write("mpracel.rss", "1\nTrack");              // no line end after the last name
        Write("mpballl.rss", "3\nField A\nField B\n"); // says 3, holds 2
    }
    static void TearDownTestSuite() {
        delete root;
        root = nullptr;
    }
    static void Write(const char* name, const std::string& text) {
        std::ofstream(*root / "levels" / "info" / name, std::ios::binary) << text;
    }
    void SetUp() override {
        gRootDirectory = root->string();
        gInstallationType = 0;
        gSeen = Seen{};
        gOnPass = nullptr;
        SetDialogIdleHook(Watch);
        ResetShownBoxes();
        gNetLobbyMode = 0;
        gNetLevelIndex = 1;
        gNetTimeLimit = 8;
        gNetLaps = 3;
    }
    void TearDown() override {
        SetDialogIdleHook(nullptr);
        SetDialogScript(nullptr);
        gOnPass = nullptr;
        NetSessionFixture::TearDown();
    }
    int RunLobby(const char* script) {
        SetDialogScript(script);
        return NetRunDialog(kNetLobbyDialog);
    }
    // The last settings message sent: mode, level, value.
    std::vector<int> LastSettings() const {
        const auto sent = dp->Of(kNetSettings);
        if (sent.empty()) return {};
        const auto& b = sent.back().bytes;
        return {b[2] | b[3] << 8, b[4] | b[5] << 8, b[6] | b[7] << 8};
    }
    static fs::path* root;
};
fs::path* NetLobby::root = nullptr;

TEST_F(NetLobby, ModesChooseTheValueKindTeamsAndCorrectedValues) {
    SetUpSession(2, 0);
    EXPECT_EQ(RunLobby("7100:select 7101=5;edit 7112=0;click 2"), 0);
    EXPECT_EQ(gSeen.valueCaption, "Laps:");
    EXPECT_EQ(gSeen.value, " 3");
    EXPECT_EQ(gSeen.levels, (std::vector<std::string>{"Track"}));
    EXPECT_EQ(LastSettings(), (std::vector<int>{5, 1, 3}));
    EXPECT_EQ(gTeamPlay, 1);
    EXPECT_EQ(gLobbyDialog, nullptr);

    EXPECT_EQ(RunLobby("7100:select 7101=3;select 7102=1;edit 7112=0;click 2"), 0);
    EXPECT_EQ(gSeen.valueCaption, "Time:");
    EXPECT_EQ(gSeen.value, " 8");
    EXPECT_EQ(gSeen.levels, (std::vector<std::string>{"Arena One", "Arena Two"}));
    EXPECT_EQ(LastSettings(), (std::vector<int>{3, 2, 8}));
    EXPECT_EQ(gTeamPlay, 1);

    // A list whose count says more than it holds.
    EXPECT_EQ(RunLobby("7100:select 7101=1;click 2"), 0);
    EXPECT_EQ(gSeen.levels, (std::vector<std::string>{"Error in finding Multiplayer levels"}));
    EXPECT_EQ(gTeamPlay, 0);
}

TEST_F(NetLobby, LevelListsKeepTheirLastLetterAndRefuseLongLines) {
    std::vector<std::string> names;
    ASSERT_TRUE(NetReadLevelList("MPRaceL.rss", &names));
    EXPECT_EQ(names, (std::vector<std::string>{"Track"}));
    Write("mpracel.rss", "1\n" + std::string(100, 'x') + "\n");
    EXPECT_FALSE(NetReadLevelList("MPRaceL.rss", &names));
    Write("mpracel.rss", "1\n" + std::string(99, 'x') + "\n");
    ASSERT_TRUE(NetReadLevelList("MPRaceL.rss", &names));
    EXPECT_EQ(names[0].size(), 99u);
    Write("mpracel.rss", "1\nTrack");
    EXPECT_FALSE(NetReadLevelList("missing.rss", &names));
}

TEST_F(NetLobby, ChatPingIsCappedAndLinesKeepTheirColours) {
    SetUpSession(2, 0);
    EXPECT_EQ(RunLobby("7100:edit 7107=PING 30;click 1020;edit 7107=ping -2;click 1020;"
                       "edit 7107=hello all;click 1020;click 2"),
              0);
    EXPECT_EQ(dp->Of(kNetPing).size(), 10u);
    const auto chats = dp->Of(kNetChat);
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chats[0].bytes.data() + 1)),
              "P0: hello all");
    ASSERT_GE(gSeen.chat.size(), 2u);
    EXPECT_EQ(gSeen.chat.front().second, LPARAM(kChatRed)); // the hosting line
    EXPECT_EQ(gSeen.chat.back(), (std::pair<std::string, LPARAM>{"P0: hello all", kChatBlack}));
    DRAWITEMSTRUCT item{};
    item.itemId = 0;
    item.itemData = LPARAM(kChatBlue);
    item.itemText = "P1: My Ping is 3 ms";
    DrawChatLine(nullptr, &item);
    EXPECT_EQ(item.paintedColour, kChatBlue);
    EXPECT_EQ(item.paintedText, "P1: My Ping is 3 ms");
}

TEST_F(NetLobby, ReadyNeedsAnotherPlayerAndStartsWhenAllAre) {
    SetUpSession(1, 0);
    EXPECT_EQ(RunLobby("7100:click 7108;click 2"), 0);
    ASSERT_FALSE(gSeen.chat.empty());
    EXPECT_EQ(gSeen.chat.back().first,
              "Host: You need more than one vesker to start a network game...");
    EXPECT_TRUE(dp->Of(kNetReady).empty());
    TearDownNetSession();

    // Two players, the other one ready: the host's Ready starts the game for everybody.
    SetUpSession(2, 0);
    gNetSlots[1].ready = 1;
    EXPECT_EQ(RunLobby("7100:click 7108"), 1);
    EXPECT_EQ(dp->Of(kNetReady).size(), 1u);
    EXPECT_EQ(dp->Of(kNetStart).size(), 1u);
    EXPECT_EQ(dp->accepting, 0);
    EXPECT_EQ(gNetSlots[1].ready, 0);
}

TEST_F(NetLobby, TeamPlayNeedsBothTeams) {
    SetUpSession(2, 0);
    gPlayerTeams[1] = 1;
    gNetLobbyMode = 3;
    EXPECT_EQ(RunLobby("7100:click 7108;click 2"), 0);
    EXPECT_EQ(gSeen.chat.back().first, "Host: You need at least one vesker on each team");
    // Joining the away team makes the start possible; the info goes to every player.
    dp->sent.clear();
    gNetSlots[1].ready = 1;
    EXPECT_EQ(RunLobby("7100:click 7106;click 7108"), 1);
    EXPECT_EQ(gPlayerTeams[0], 2);
    EXPECT_FALSE(dp->Of(kNetPlayerInfo).empty());
}

// The teams are those of the seated players wherever they sit: a slot given up leaves a gap
// (its old team stays behind) and players may sit above the count.
TEST_F(NetLobby, TeamsAreThoseOfTheSeatedPlayers) {
    SetUpSession(3, 0); // teams 1, 2, 1
    gNetSlots[1].present = 0;
    gNetPlayerCount = 2;
    gNetLobbyMode = 3;
    gNetSlots[2].ready = 1;
    EXPECT_EQ(RunLobby("7100:click 7108;click 2"), 0) << "both seated players are home";
    ASSERT_FALSE(gSeen.chat.empty());
    EXPECT_EQ(gSeen.chat.back().first, "Host: You need at least one vesker on each team");
    TearDownNetSession();

    // Slots 0 and 3 home, 1 and 2 given up, a newcomer in the gap at 1: it goes away.
    SetUpSession(4, 0);
    gNetSlots[1].present = gNetSlots[2].present = 0;
    gPlayerTeams[3] = 1;
    gNetPlayerCount = 3; // the newcomer counted
    EXPECT_EQ(NetTeamForJoiner(1), 2);
}

TEST_F(NetLobby, MessagesFromTheReceiveThreadReachTheOpenLobby) {
    SetUpSession(2, 1); // a joiner: the host's settings and chat come in
    static int passes;
    passes = 0;
    gOnPass = [](HDLG d) {
        if (++passes != 5) return;
        NetMessage chat;
        chat.kind = kNetChat;
        std::strcpy(chat.text, "P0: welcome");
        Dispatch(100, Encode(chat));
        NetMessage settings;
        settings.kind = kNetSettings;
        settings.lobbyMode = 2;
        settings.level = 1;
        settings.value = 7;
        Dispatch(100, Encode(settings));
        NetMessage ready;
        ready.kind = kNetReady;
        Dispatch(100, Encode(ready));
        (void)d;
    };
    EXPECT_EQ(RunLobby("7100:pause 400;click 2"), 0);
    bool welcomed = false;
    for (const auto& line : gSeen.chat) welcomed |= line.first == "P0: welcome" && line.second == 0;
    EXPECT_TRUE(welcomed);
    EXPECT_EQ(gSeen.chat.back(), (std::pair<std::string, LPARAM>{"P0: I'm Ready!", kChatRed}));
    EXPECT_EQ(gSeen.valueCaption, "Laps:");
    EXPECT_EQ(gSeen.value, " 7");
    EXPECT_EQ(gSeen.home.size(), 2u);
    EXPECT_EQ(gSeen.home[0].front(), '*');     // the host is ready
    EXPECT_TRUE(dp->Of(kNetSettings).empty()); // a joiner never sends settings
}

// "ping 3" sends three pings; each echo of the own ping comes back as a blue line naming the
// player who bounced it, or "Unknown" for an id in no slot.
TEST_F(NetLobby, EchoesOfTheOwnPingBecomeBlueLinesNamingTheirSender) {
    SetUpSession(2, 0);
    static RecordingDirectPlay* sent;
    sent = dp;
    static int passes;
    passes = 0;
    gOnPass = [](HDLG) {
        if (++passes != 5) return;
        const auto pings = sent->Of(kNetPing);
        ASSERT_EQ(pings.size(), 3u);
        Dispatch(101, pings[0].bytes);
        Dispatch(777, pings[1].bytes);
    };
    EXPECT_EQ(RunLobby("7100:edit 7107=ping 3;click 1020;pause 400;click 2"), 0);
    std::vector<std::string> blue;
    for (const auto& line : gSeen.chat)
        if (line.second == LPARAM(kChatBlue)) blue.push_back(line.first);
    ASSERT_EQ(blue.size(), 2u);
    EXPECT_EQ(blue[0].rfind("P1: My Ping is ", 0), 0u) << blue[0];
    EXPECT_EQ(blue[1].rfind("Unknown: My Ping is ", 0), 0u) << blue[1];
    EXPECT_EQ(blue[1].substr(blue[1].size() - 3), " ms");
}

// The lobby as a player sees it: the host's settings, both players, and the chat box with its
// system lines in red, chat in black and a ping in blue.
TEST_F(NetLobby, TheDrawnLobbyShowsPlayersSettingsAndColouredChat) {
    SetUpSession(2, 0);
    static port::image::RgbImage picture;
    picture = port::image::RgbImage{};
    static int passes;
    passes = 0;
    gOnPass = [](HDLG d) {
        ++passes;
        if (passes == 3) {
            NetMessage chat;
            chat.kind = kNetChat;
            std::strcpy(chat.text, "P1: hello");
            Dispatch(101, Encode(chat));
            NetQueueChatLine("P1: My Ping is 12 ms", kChatBlue);
        } else if (passes > 3 && picture.rgb.empty() && Items(d, kIdChatList).size() >= 3) {
            picture.width = 640;
            picture.height = 480;
            PaintDialogPicture(d, &picture.rgb);
        }
    };
    EXPECT_EQ(RunLobby("7100:pause 500;click 2"), 0);
    ASSERT_EQ(picture.rgb.size(), std::size_t(640 * 480 * 3));
    EXPECT_TRUE(testsupport::MatchesGolden(picture, "net_lobby_dialog.png"));
}

TEST_F(NetLobby, ConnectionDialogAsksForANameThenHostsOnLoopback) {
    ASSERT_NE(testsupport::UseOwnPortBlock(), 0) << "no free block of test ports";
    setenv("VESKER_DPLAY_ENUM_MS", "100", 1);
    NetInit();
    gMultiplayerName[0] = '\0';
    NetSetLocalName("");
    SetDialogScript("7000:select 7002=0;edit 7001=AnnaMariaLouisa;select 7002=0;click 7004");
    EXPECT_EQ(NetRunDialog(kNetConnectDialog), 1);
    ASSERT_GE(ShownBoxCount(), 1);
    EXPECT_EQ(GetShownBox(0).text, "Must enter your player name!");
    EXPECT_STREQ(gLocalPlayerName, "AnnaMariaLou");
    EXPECT_EQ(gNetworkPlay, 1);
    EXPECT_EQ(gLocalPlayerIndex, 0);
    EXPECT_EQ(gNetSlots[0].present, 1);
    EXPECT_EQ(gNetAcceptingPlayers, 1);
    NetCloseSession();
    EXPECT_EQ(gNetworkPlay, 0);
    EXPECT_EQ(gDirectPlay, nullptr);
    EXPECT_EQ(port::dplay::LiveDirectPlayObjects(), 0);
    unsetenv("VESKER_DPLAY_PORT");
    unsetenv("VESKER_DPLAY_ENUM_MS");
}

} // namespace

namespace {

// What the ready wait does at its fifth pass (then nothing more).
void (*gAtFifthPass)() = nullptr;
void CallAtFifthPass(HDLG d) {
    static int passes = 0;
    if (GetDialogResource(d) != kNetReadyDialog) return;
    if (!gAtFifthPass) {
        passes = 0;
        return;
    }
    if (++passes == 5) {
        gAtFifthPass();
        gAtFifthPass = nullptr;
    }
}

// Runs the wait-for-ready dialog of a match that is set up but not started; someone leaves
// at its fifth pass. Its result, and the standard error meanwhile.
int RunReadyWait(void (*leave)(), std::string* log) {
    gNetInMatch = 1;
    gAtFifthPass = leave;
    SetDialogIdleHook(CallAtFifthPass);
    SetDialogScript("");
    testing::internal::CaptureStderr();
    const int result = NetWaitForPlayersReady();
    *log = testing::internal::GetCapturedStderr();
    gNetInMatch = 0;
    return result;
}

int HostGoneBoxes() {
    int n = 0;
    for (int i = 0; i < ShownBoxCount(); ++i)
        n += GetShownBox(i).text == "The Host has left...the game cannot be played.";
    return n;
}

} // namespace

// A host that leaves while the machines wait for each other before the match ends every
// joiner's wait at once, with the box a host leaving in the match gives; a joiner who leaves
// then is no longer waited for. Neither wait runs into the dialog's time-out.
TEST_F(NetLobby, LeavingDuringTheReadyWaitEndsItOrIsNoLongerWaitedFor) {
    setenv("VESKER_DIALOG_TIMEOUT_MS", "30000", 1);
    std::string log;
    SetUpSession(3, 1); // a joiner
    EXPECT_EQ(RunReadyWait([] { NetPlayerDeleted(100); }, &log), 0);
    EXPECT_EQ(HostGoneBoxes(), 1) << log;
    EXPECT_EQ(log.find("timed out"), std::string::npos) << log;
    EXPECT_EQ(dp->Of(kNetReady).size(), 1u);
    EXPECT_EQ(NetHostLost(), 1);
    TearDownNetSession();
    ResetShownBoxes();

    // The host: one joiner is ready, the other leaves without having said so.
    SetUpSession(3, 0);
    gNetSlots[2].ready = 1;
    EXPECT_EQ(RunReadyWait([] { NetPlayerDeleted(101); }, &log), 1);
    EXPECT_EQ(dp->Of(kNetStart).size(), 1u);
    EXPECT_EQ(HostGoneBoxes(), 0);
    EXPECT_EQ(log.find("timed out"), std::string::npos) << log;
    unsetenv("VESKER_DIALOG_TIMEOUT_MS");
}
