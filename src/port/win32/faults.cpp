#include "port/win32/faults.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace port::win32 {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
constexpr std::size_t kAltStackBytes = 256 * 1024;

thread_local sigjmp_buf* tFrame = nullptr;
thread_local volatile DWORD tCode = 0;
thread_local char* tStackLow = nullptr; // lowest address of this thread's stack
thread_local bool tAltStack = false;

bool gInstalled = false;
// Signal stacks made for threads, kept for the process's life.
constexpr int kMaxAltStacks = 64;
void* gAltStacks[kMaxAltStacks];
std::atomic<int> gAltStackCount{0};
struct sigaction gPrevious[sizeof kSignals / sizeof kSignals[0]];

DWORD CodeOf(int sig, const siginfo_t* info) {
    int code = info ? info->si_code : 0;
    switch (sig) {
    case SIGSEGV: {
        // A fault just below the stack (its guard area) is a stack overflow.
        auto* addr = static_cast<char*>(info ? info->si_addr : nullptr);
        if (tStackLow && addr && addr < tStackLow + 64 * 1024 && addr >= tStackLow - 1024 * 1024)
            return EXCEPTION_STACK_OVERFLOW;
        return EXCEPTION_ACCESS_VIOLATION;
    }
    case SIGBUS:
        return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                        : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGTRAP:
        return EXCEPTION_BREAKPOINT;
    case SIGFPE:
        switch (code) {
        case FPE_FLTDIV:
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTOVF:
            return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTINV:
            return EXCEPTION_FLT_INVALID_OPERATION;
        default:
            return EXCEPTION_INT_DIVIDE_BY_ZERO; // FPE_INTDIV, or sent by raise
        }
    default:
        return EXCEPTION_ACCESS_VIOLATION;
    }
}

void OnFault(int sig, siginfo_t* info, void*) {
    if (tFrame) {
        tCode = CodeOf(sig, info);
        siglongjmp(*tFrame, 1);
    }
    // No frame on this thread: the handler that was there before takes the fault (the
    // faulting instruction runs again; a sent signal is sent again).
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        if (kSignals[i] == sig) sigaction(sig, &gPrevious[i], nullptr);
    if (!info || info->si_code <= 0) raise(sig);
}

void InstallHandlers() {
    if (gInstalled) return;
    gInstalled = true;
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        struct sigaction sa {};
        sa.sa_sigaction = OnFault;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        sigaction(kSignals[i], &sa, &gPrevious[i]);
    }
}

void PrepareStackBounds();

// A signal stack of its own, so that a stack overflow can still be reported.
void PrepareThread() {
    if (!tAltStack) {
        // A signal stack that is already big enough (the sanitizers make one) is kept.
        stack_t old{};
        if (sigaltstack(nullptr, &old) == 0 && !(old.ss_flags & SS_DISABLE) &&
            old.ss_size >= kAltStackBytes / 4) {
            tAltStack = true;
            return PrepareStackBounds();
        }
        int slot = gAltStackCount.fetch_add(1);
        if (slot < kMaxAltStacks) {
            stack_t ss{};
            gAltStacks[slot] = std::malloc(kAltStackBytes);
            ss.ss_sp = gAltStacks[slot];
            ss.ss_size = kAltStackBytes;
            if (ss.ss_sp && sigaltstack(&ss, nullptr) == 0) tAltStack = true;
        }
    }
    PrepareStackBounds();
}

void PrepareStackBounds() {
    if (!tStackLow) {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* base = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attr, &base, &size) == 0)
                tStackLow = static_cast<char*>(base);
            pthread_attr_destroy(&attr);
        }
    }
}

} // namespace

int RunGuarded(GuardedBody body, void* context, DWORD* code) {
    InstallHandlers();
    PrepareThread();
    sigjmp_buf frame;
    sigjmp_buf* outer = tFrame;
    if (sigsetjmp(frame, 1) == 0) {
        tFrame = &frame;
        body(context);
        tFrame = outer;
        return 1;
    }
    tFrame = outer;
    if (code) *code = tCode;
    return 0;
}

} // namespace port::win32
