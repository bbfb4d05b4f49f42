// The floor for start-up: a bare GLFW window with the same attributes plus a SpiderMonkey context with
// one evaluated line, built like the host; prints a line at its first swapped frame and ends.
#include <GLFW/glfw3.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Initialization.h>
#include <js/SourceText.h>
#include <jsapi.h>

#include <cstdio>
#include <cstring>

namespace {
JSClass globalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};
}

int main() {
    if (!glfwInit()) return 1;
    // Hints come after glfwInit(), which resets them to defaults, and before the window they shape
    // is created.
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    GLFWwindow* window = glfwCreateWindow(1280, 720, "bare", nullptr, nullptr);
    if (window == nullptr) return 1;
    glfwMakeContextCurrent(window);

    // The engine must be initialised before a context exists, and the self-hosted code before the
    // first global is made.
    if (!JS_Init()) return 1;
    JSContext* cx = JS_NewContext(512u * 1024 * 1024);
    if (cx == nullptr || !JS::InitSelfHostedCode(cx)) return 1;
    {
        // This block ends the realm and the roots before the context they belong to is destroyed.
        JS::RealmOptions options;
        JS::RootedObject global(cx, JS_NewGlobalObject(cx, &globalClass, nullptr, JS::FireOnNewGlobalHook, options));
        JSAutoRealm realm(cx, global);
        const char* code = "var started = true;";
        JS::SourceText<mozilla::Utf8Unit> source;
        JS::CompileOptions compile(cx);
        JS::RootedValue result(cx);
        // Borrowed leaves ownership of the text here: it is a literal, which the engine must not
        // free.
        if (!source.init(cx, code, std::strlen(code), JS::SourceOwnership::Borrowed) ||
            !JS::Evaluate(cx, compile, source, &result)) {
            return 1;
        }
        glClear(GL_COLOR_BUFFER_BIT);
        glfwSwapBuffers(window);
        std::printf("first frame\n");
        // Through a pipe stdout is buffered; without the flush the line would reach a waiting
        // reader only at exit, adding the shutdown below to the measured time.
        std::fflush(stdout);
    }
    JS_DestroyContext(cx);
    JS_ShutDown();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
