// Process entry: the command line (the arguments after the program name, joined by single spaces) becomes
// the one argument of the command-line store, then the application loop runs until the window closes;
// once the loop is over, the directory watcher (if anything started it) is stopped and the voice SDK released.
#include <string>

#include "Classes/Common/argv/c_SystemArgv.h"
#include "Classes/DirectoryWatch.h"
#include "Classes/WinAppDelegate.h"
#include "voice/YVTool.h"

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }
    const char* texts[] = {commandLine.c_str()};
    c_SystemArgv::getInstance()->setArgv(1, texts);

    int result;
    {
        WinAppDelegate app;
        result = app.run();
        // No watcher thread may post into a loop that has ended.
        stopDirectoryWatch();
    }
    // The voice SDK's thread must be joined before static teardown destroys the answer queue it feeds.
    YVSDK::YVTool::releaseAtExit();
    return result;
}
