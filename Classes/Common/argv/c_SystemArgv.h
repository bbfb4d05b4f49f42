// The process-wide store of the command-line arguments: the program's only configuration.
// Arguments are kept as given and split into key=value pairs each time they are read: an argument is a
// list of comma-separated pieces, and an argument without any comma is ignored as a whole.
#pragma once

#include <map>
#include <string>
#include <vector>

class c_SystemArgv {
public:
    // The process-wide store (the program uses only this one).
    static c_SystemArgv* getInstance();
    c_SystemArgv() = default;

    // Sets the count and appends copies of the first count texts; earlier arguments remain.
    void setArgv(int count, const char* const* texts);
    // Every stored argument parsed into an ordered map; a later pair overrides an earlier one.
    std::map<std::string, std::string> parseArgs() const;

    int argc() const { return _argc; }
    const std::vector<std::string>& args() const { return _args; }

    c_SystemArgv& operator=(const c_SystemArgv& other) = default;

private:
    int _argc = 0;
    std::vector<std::string> _args;
};

// The pieces between the delimiters of text: empty pieces count, a text without the delimiter is one
// piece, and a trailing delimiter gives an empty last piece. An empty delimiter gives text as one piece.
std::vector<std::string> splitString(const std::string& text, const std::string& delimiter);
