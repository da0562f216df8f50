// The device ids and error codes shared by the multimedia devices (CD audio and movies).
// One list, so that a code means the same whichever device returns it.
#pragma once

#include "port/win32/types.h"

namespace port::winmm {

using MCIDEVICEID = win32::UINT;
using MCIERROR = win32::DWORD;

inline constexpr MCIERROR MMSYSERR_NOERR = 0;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;
inline constexpr MCIERROR MCIERR_HARDWARE = 262;
inline constexpr MCIERROR MCIERR_DEVICE_OPEN = 265;
inline constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = 266;
inline constexpr MCIERROR MCIERR_MISSING_PARAMETER = 273;
inline constexpr MCIERROR MCIERR_FILE_NOT_FOUND = 275;
inline constexpr MCIERROR MCIERR_DEVICE_NOT_READY = 276;
inline constexpr MCIERROR MCIERR_OUTOFRANGE = 282;
inline constexpr MCIERROR MCIERR_BAD_TIME_FORMAT = 293;
inline constexpr MCIERROR MCIERR_INVALID_FILE = 296;

} // namespace port::winmm
