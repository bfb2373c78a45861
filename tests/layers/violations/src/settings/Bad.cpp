#include "settings/Settings.h"
  #  include "api/uAPIConnect.h"
