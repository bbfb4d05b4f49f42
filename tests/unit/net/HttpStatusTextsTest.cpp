// Which statuses are errors: everything from 400 on, the unlisted ones with the one unknown-error text.
#include <gtest/gtest.h>

#include "Classes/Common/net/HttpStatusTexts.h"

namespace {

TEST(HttpStatusTextsTest, ErrorsStartAbove399) {
    for (long status : {0L, 100L, 200L, 204L, 302L, 399L}) EXPECT_EQ(httpStatusErrorText(status), nullptr) << status;
    EXPECT_STREQ(httpStatusErrorText(400), "请求语法错误!");
    EXPECT_STREQ(httpStatusErrorText(416), "断点续传时，指定的位置不正确!");
    for (long status : {417L, 451L, 499L, 506L, 599L, 1000L, 2147483647L}) {
        EXPECT_STREQ(httpStatusErrorText(status), "未知错误！") << status;
    }
}

}  // namespace
