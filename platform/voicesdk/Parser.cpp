// The packet library's parsers: tagged fields kept in a vector in the order they were set. Commands and
// answers hold a handful of fields, so a linear search by tag beats any map.
#include "platform/voicesdk/Parser.h"

#include <atomic>
#include <new>
#include <utility>

namespace voicesdk {
namespace {

// Implements the parser handle on both sides: the C functions set and get single fields, while the
// control functions copy whole field lists out. A parser is counted in g_liveParsers by newParser
// and uncounted by destroyParser, so creating or deleting one by any other route would skew the
// count. Setters append and never replace, so a tag set twice holds two values, told apart by
// index.
std::atomic<size_t> g_liveParsers{0};

int addField(YV_PARSER parser, control::Field field) {
    if (parser == nullptr) {
        return -1;
    }
    // Growing the vector can throw, and no exception may leave through the C functions that call
    // this.
    try {
        parser->fields.push_back(std::move(field));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

}  // namespace

YV_PARSER newParser(control::Fields fields) {
    auto* parser = new (std::nothrow) yv_parser;
    if (parser == nullptr) {
        return nullptr;
    }
    parser->fields = std::move(fields);
    g_liveParsers.fetch_add(1, std::memory_order_relaxed);
    return parser;
}

void destroyParser(YV_PARSER parser) {
    if (parser == nullptr) {
        return;
    }
    delete parser;
    g_liveParsers.fetch_sub(1, std::memory_order_relaxed);
}

const control::Field* findField(YV_PARSER parser, uint8_t tag, int index) {
    if (parser == nullptr || index < 0) {
        return nullptr;
    }
    for (const control::Field& field : parser->fields) {
        // The index drops only on a matching tag, since && stops before it otherwise. With tags 1,
        // 2, 1 and index 1, the first field lowers it to 0, the second is passed over and the
        // third is returned.
        if (field.tag == tag && index-- == 0) {
            return &field;
        }
    }
    return nullptr;
}

namespace control {

Fields readParser(YV_PARSER parser) {
    return parser == nullptr ? Fields{} : parser->fields;
}

void freeParser(YV_PARSER parser) {
    destroyParser(parser);
}

Fields takeParser(YV_PARSER parser) {
    Fields fields = readParser(parser);
    destroyParser(parser);
    return fields;
}

size_t liveParsers() {
    return g_liveParsers.load(std::memory_order_relaxed);
}

}  // namespace control
}  // namespace voicesdk

using voicesdk::control::Field;

extern "C" {

YV_PARSER yvpacket_get_parser(void) {
    return voicesdk::newParser({});
}

int parser_set_uint8(YV_PARSER parser, uint8_t tag, uint8_t value) {
    return voicesdk::addField(parser, Field::u8(tag, value));
}

int parser_set_uint32(YV_PARSER parser, uint8_t tag, uint32_t value) {
    return voicesdk::addField(parser, Field::u32(tag, value));
}

int parser_set_string(YV_PARSER parser, uint8_t tag, const char* text) {
    if (text == nullptr) {
        return -1;
    }
    // The std::string is built from text before addField is entered, so its allocation failure has
    // to be caught here.
    try {
        return voicesdk::addField(parser, Field::str(tag, text));
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

uint8_t parser_get_uint8(YV_PARSER parser, uint8_t tag, int index) {
    // Keeps the low eight bits of a wider field: 300 reads as 44.
    return static_cast<uint8_t>(parser_get_uint32(parser, tag, index));
}

uint32_t parser_get_uint32(YV_PARSER parser, uint8_t tag, int index) {
    const Field* field = voicesdk::findField(parser, tag, index);
    // A missing field and a string field both read as 0, so a caller cannot tell them from a
    // stored 0.
    return field == nullptr || field->type == Field::Type::String ? 0 : field->number;
}

const char* parser_get_string(YV_PARSER parser, uint8_t tag, int index) {
    const Field* field = voicesdk::findField(parser, tag, index);
    // The pointer leads into the field itself, so it must not be used after the parser gains
    // another field or is destroyed.
    return field == nullptr || field->type != Field::Type::String ? nullptr : field->text.c_str();
}

}  // extern "C"
