// The utility module in one include: paths and directories, file copies, text conversions, text helpers,
// the leveled log, device queries and screen settings.
#pragma once

#include "Classes/Common/util/DeviceInfo.h"
#include "Classes/Common/util/FileCopy.h"
#include "Classes/Common/util/LevelLog.h"
#include "Classes/Common/util/PathUtility.h"
#include "Classes/Common/util/ScreenSize.h"
#include "Classes/Common/util/TextConversion.h"
#include "Classes/Common/util/TextUtility.h"
