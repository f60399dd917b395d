/*
 * Holds the limits the writer uses, starting at the defaults.
 */
#include "avi_limits.h"

AviLimits aviLimits = kDefaultAviLimits;
