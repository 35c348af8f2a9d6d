// Resource ids of hostkeep.exe.
#pragma once

#define IDS_SERVICENAME 100  // the service name and display name
#define IDR_HOSTKEEP 100     // the registration script (type REGISTRY)
