/* The voice command library: starts the voice service, takes commands and delivers the service's answers
 * through one callback, on threads of the library's choosing (the service's own thread, or whatever thread
 * a test injects an answer from), also several at once.
 *
 * The service here is simulated; see VoiceService.h for what each command does and for the meanings of
 * the fields that are this library's own. After YVIM_Release has returned no callback runs any more;
 * YVIM_Release may be called from inside a callback. */
#pragma once

#include <stdint.h>

#include "platform/voicesdk/yvpacket.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Results of YVIM_Init, YVIM_SendCmd and YVIM_Release. */
enum {
    YVIM_OK = 0,
    YVIM_ERR_NOT_INIT = 1,        /* no YVIM_Init succeeded, or YVIM_Release came after it */
    YVIM_ERR_ALREADY_INIT = 2,    /* YVIM_Init while the service runs */
    YVIM_ERR_BAD_ARGUMENT = 3,    /* null callback, handle or path, or an empty path */
    YVIM_ERR_DIRECTORY = 4,       /* the data directory or its store cannot be made */
    YVIM_ERR_UNKNOWN_COMMAND = 5, /* a command id the service does not know under that module number */
    YVIM_ERR_REFUSED = 6,         /* the service refused the command */
    YVIM_ERR_FAILED = 7           /* anything else (no memory, no thread) */
};

/* The answer callback: the context given to YVIM_Init, the answer's command id, the parser holding its
 * fields (readable until the callback returns; the library frees it), and a reserved value (0). */
typedef void (*YVIM_Callback)(void* context, uint32_t cmdId, YV_PARSER parser, uint32_t reserved);

/* Starts the service. The data directory (NUL-terminated, needed only during the call) is made with its
 * parents when missing; the service keeps its upload store inside it. The app id and the two flags are
 * accepted and have no effect on the simulated service. Returns YVIM_OK or an error above. */
int YVIM_Init(YVIM_Callback callback, void* context, uint32_t appId, const char* dataPath, uint8_t flag1,
              uint8_t flag2);

/* Hands one command to the service, which works on it on its own thread. The parser is consumed whatever
 * the result. Returns YVIM_OK when the command was accepted. */
int YVIM_SendCmd(uint32_t moduleType, uint32_t cmdId, YV_PARSER parser);

/* Stops the service and waits for its thread and for every callback in progress on other threads (a
 * callback that calls it is not waited for; it returns after that callback). Commands and answers not yet
 * delivered are dropped. Returns YVIM_OK, or YVIM_ERR_NOT_INIT when the service was not running. */
int YVIM_Release(void);

#ifdef __cplusplus
}
#endif
