#pragma once

#include "workbook/model/XLSWorkbook.h"
#include "xlsx/XLSXReader.h"
