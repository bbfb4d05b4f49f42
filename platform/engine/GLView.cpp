// The process-wide GL context attributes and the headless view.
#include "platform/engine/GLView.h"

namespace cocos2d {
namespace {
GLContextAttrs contextAttrs;
}

void GLView::setGLContextAttrs(GLContextAttrs& attrs) { contextAttrs = attrs; }

GLContextAttrs GLView::getGLContextAttrs() { return contextAttrs; }

HeadlessGLView* HeadlessGLView::create(const std::string& viewName, Size frameSize) {
    auto* view = new HeadlessGLView;
    view->_viewName = viewName;
    view->_frameSize = frameSize;
    view->autorelease();
    return view;
}

}  // namespace cocos2d
