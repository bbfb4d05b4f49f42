/* The packet library: parsers, bags of tagged fields in which every command to the voice library and every
 * answer from it travels. A field is kept by its 8-bit tag; setting a tag again adds a repeat, read back by
 * its index (0 is the first). A missing string reads as null and a missing integer as 0. An integer read
 * of the other integer width converts (a uint8 read of a uint32 field gives its low 8 bits); an integer
 * read of a string field, or a string read of an integer field, counts as missing.
 *
 * Handles are owned by the library: a parser handed to YVIM_SendCmd is consumed by it whatever its
 * result, and the parser a callback receives lives until the callback returns. One parser is used by one
 * thread at a time; different parsers may be used on different threads at once. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque, pointer-sized parser handle. */
typedef struct yv_parser* YV_PARSER;

/* A new, empty parser, or null when memory runs out. */
YV_PARSER yvpacket_get_parser(void);

/* Store a field under the tag. They return 0, or -1 for a null handle or text, or when memory runs out. */
int parser_set_uint8(YV_PARSER parser, uint8_t tag, uint8_t value);
int parser_set_uint32(YV_PARSER parser, uint8_t tag, uint32_t value);
int parser_set_string(YV_PARSER parser, uint8_t tag, const char* text);

/* The index-th field under the tag (0 when missing, or for a null handle or a negative index). */
uint8_t parser_get_uint8(YV_PARSER parser, uint8_t tag, int index);
uint32_t parser_get_uint32(YV_PARSER parser, uint8_t tag, int index);
/* The index-th text under the tag, or null when missing. Valid until the parser is changed or freed. */
const char* parser_get_string(YV_PARSER parser, uint8_t tag, int index);

#ifdef __cplusplus
}
#endif
