#pragma once
// ObjectStatusTag lives with the build blocks (defences/ComplexBuildBlocks.h).
#include "defences/ComplexBuildBlocks.h"
