// The utility module in one include: paths and directories, file copies, text conversions, text helpers,
// the leveled log, device queries and screen settings.
#pragma once

#include "Classes/Common/DeviceInfo.h"
#include "Classes/Common/FileCopy.h"
#include "Classes/Common/LevelLog.h"
#include "Classes/Common/PathUtility.h"
#include "Classes/Common/ScreenSize.h"
#include "Classes/Common/TextConversion.h"
#include "Classes/Common/TextUtility.h"
