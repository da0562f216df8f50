#include "world/demoScript.h"

#include "platform/core/notBuilt.h"

DemoScript::DemoScript(const uint8_t* script) : bytes(script) {}

DemoScript::~DemoScript() = default;

void DemoScript::Step() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "DemoScript::Step");
}

const uint8_t* ChooseDemoScript() {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "ChooseDemoScript");
    return nullptr;
}
