// The exclamation marks are mixed, ASCII and full-width, as the scripts have always received them.
#include "Classes/Common/net/HttpStatusTexts.h"

// Maps a status code to fixed text through a single switch; the result points to a string literal,
// so it stays valid for the whole run and nobody frees it.
const char* httpStatusErrorText(long status) {
    switch (status) {
        case 400: return "请求语法错误!";
        case 401: return "没有获得授权！";
        case 402: return "请求内容需要付费";
        case 403: return "禁止访问!";
        case 404: return "资源没有找到！";
        case 405: return "请求方式错误！";
        case 406: return "不支持的资源类型！";
        case 407: return "必须经过代理才可访问!";
        case 408: return "客户端发送超时!";
        case 409: return "资源访问冲突!";
        case 410: return "资源不再可用！";
        case 411: return "发送的数据没有指定长度！";
        case 412: return "缺少部分请求信息！";
        case 413: return "请求的内容太大!";
        case 414: return "Url太长！";
        case 415: return "服务器不支持此媒体类型!";
        case 416: return "断点续传时，指定的位置不正确!";
        case 500: return "服务器内部错误！";
        case 501: return "服务器未实现该功能！";
        case 502: return "网关错误！";
        case 503: return "服务器忙！";
        case 504: return "网关超时!";
        case 505: return "不支持的协议!";
        // Unlisted codes split here: 418 or 599 gets the generic text, while 200, 302, 0 or a
        // negative value gets null, which a caller has to test for.
        default: return status > 400 ? "未知错误！" : nullptr;
    }
}
