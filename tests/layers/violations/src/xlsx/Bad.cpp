#include "workbook/model/XLSFile.h"
#include "xlsx/XLSXReader.h"
#include "xls/XLSReader.h"
