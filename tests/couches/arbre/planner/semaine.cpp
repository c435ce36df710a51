#include "entry/fiche.h"
