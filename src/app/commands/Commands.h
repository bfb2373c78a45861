// The headless commands; each is one file in this folder and one row of kCommands.
#pragma once

#include "app/CommandLine.h"

namespace velmora::app {

int CmdAnnexes(CommandContext& ctx);
int CmdWorkbook(CommandContext& ctx);
int CmdMessage(CommandContext& ctx);
int CmdLogin(CommandContext& ctx);
int CmdSend(CommandContext& ctx);
int CmdStatus(CommandContext& ctx);
int CmdStatusPending(CommandContext& ctx);  // "status --pending", reached through CmdStatus
int CmdInitDb(CommandContext& ctx);
int CmdHistory(CommandContext& ctx);
int CmdHistoryFile(CommandContext& ctx);
int CmdCheck(CommandContext& ctx);
int CmdSettle(CommandContext& ctx);
int CmdReceipt(CommandContext& ctx);
int CmdVerify(CommandContext& ctx);
int CmdBackup(CommandContext& ctx);
int CmdRestore(CommandContext& ctx);

}  // namespace velmora::app
