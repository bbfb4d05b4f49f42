// The engine layer in one include.
#pragma once

#include "platform/engine/Application.h"
#include "platform/engine/Data.h"
#include "platform/engine/Director.h"
#include "platform/engine/EventDispatcher.h"
#include "platform/engine/FileUtils.h"
#include "platform/engine/GLView.h"
#include "platform/engine/Geometry.h"
#include "platform/engine/Log.h"
#include "platform/engine/MessageBox.h"
#include "platform/engine/Node.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/ScriptEngineManager.h"
