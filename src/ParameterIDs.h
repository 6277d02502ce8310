#pragma once

// The parameters' string IDs (auralith::ParamIDs) are declared with the parameter table.
#include "ParameterTable.h"
