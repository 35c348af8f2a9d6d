// Resource ids of syncwell.dll.
#pragma once

#define IDS_SOCKET_INIT_FAILED 101  // "Windows 通信端口初始化失败。"
