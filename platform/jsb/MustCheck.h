// The one marker for fallible functions of the binding layer and its users.
//
// A function marked JSB_MUST_CHECK returns false (or null) on failure. Unless its own comment says
// otherwise, a failure leaves a script exception pending; the exceptions to that rule (conversions that
// reject a value, for example) say so next to their declaration.
#pragma once

#define JSB_MUST_CHECK [[nodiscard]]
