#include "ical/lecture.h"
