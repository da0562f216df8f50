/*
 * Defines the device GUID, zeroed at program start.
 */
#include "platform/pending/shellPending.h"

uint8_t gDisplayDeviceGuid[16] = {};
