// A full-screen picture screen: a time-out, an end on any input, a title, control bindings
// and a sound set.
#pragma once

#include "front/screens/appState.h"

#include <cstdint>

class Voice;

class Screen : public AppState {
public:
    // Shows the cursor in full screen (and draws 2D over a running accelerated match).
    Screen();
    ~Screen() override;

    int Enter() override;
    int Run() override;
    int Leave(int shuttingDown) override;
    void Draw(port::win32::HWND window, const port::win32::RECT* rect) override;

    virtual void FreeResources() {}
    // Fills a buffer of at least 256 bytes.
    virtual void GetTitle(char* buffer);
    // Seconds; 0 = none.
    virtual int GetTimeout() { return 5; }
    virtual int WantsControls() { return 1; }
    virtual int OnTimeout() { return 0; }
    virtual int OnInput() { return 0; }
    virtual void BindControls();
    virtual void UnbindControls();
    virtual int Reserved(int) { return 0; }
    virtual void LoadSounds();
    virtual void UnloadSounds();

    uint32_t deadline = 0xFFFFFFFFu;
    Voice* voice = nullptr;

protected:
    // Sets the deadline from GetTimeout.
    void ArmTimeout();
    // Pumps messages, honours the colour-depth pause and takes a posted command: 1 with
    // *result set when the loop is to end.
    static int PumpPass(int* result);
    // Empties the pending key and up to 10 held control words.
    static void DrainHeldInput();

    // The head of each pass of a screen loop: messages, the colour-depth pause and a posted
    // command (kPassEnd, *result set), the input held when the loop began (on the first
    // pass), and the time-out held back while the game is in the background (kPassSkip).
    enum PassStart { kPassGoOn, kPassEnd, kPassSkip };
    PassStart StartPass(bool* first, int* result);

private:
    int switched2D_ = 0;
};
