// A script context with "vavi" registered, the voice facade on the simulated service (test clock), and
// script helpers: sent() lists the commands the service accepted since the last call, logged(prefix) the
// last engine log line that starts with prefix, inject(...) makes the service answer. Nodes made during a
// test are released at its end, so that no node of one test listens in the next.
#pragma once

#include <string>

#include "tests/unit/jsb/JsTestSupport.h"

class VaviTest : public JsTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Delivers every answer queued so far, one per frame as the pump node does.
    void pump(int frames = 40);
    // Moves the service's test clock on and delivers what became due.
    void advance(unsigned milliseconds);

    std::string folder_;
};
