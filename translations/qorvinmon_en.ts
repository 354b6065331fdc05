<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Alarm</name>
    <message>
        <source>本机网络不可用</source>
        <translation>This machine&apos;s network is down</translation>
    </message>
    <message>
        <source>本机网络已恢复</source>
        <translation>This machine&apos;s network is back</translation>
    </message>
    <message>
        <source>注意:服务器仍然异常</source>
        <translation>Note: servers still failing</translation>
    </message>
    <message>
        <source>%1（%2台服务器无法到达）</source>
        <translation>%1 (%2 servers cannot be reached)</translation>
    </message>
    <message>
        <source>%1分钟</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>所有服务器的网络路径均已恢复</source>
        <translation>The network paths to all servers are back</translation>
    </message>
    <message>
        <source>%1 IP:%2 已异常%3</source>
        <translation>%1 IP:%2 failing for %3</translation>
    </message>
    <message>
        <source>另有%1项</source>
        <translation>%1 more</translation>
    </message>
    <message>
        <source>状态:%1</source>
        <translation>Status: %1</translation>
    </message>
    <message>
        <source>注意:服务器测试返回异常</source>
        <translation>Note: server test returned an error</translation>
    </message>
    <message>
        <source>注意:服务器PING异常</source>
        <translation>Note: server PING failing</translation>
    </message>
</context>
<context>
    <name>AlarmSettings</name>
    <message>
        <source>[ALARM] %1=%2 无法使用，已忽略</source>
        <translation>[ALARM] %1=%2 cannot be used and is ignored</translation>
    </message>
</context>
<context>
    <name>AlarmWebhook</name>
    <message>
        <source>告警 Webhook 调用失败：%1 %2</source>
        <translation>Alarm webhook call failed: %1 %2</translation>
    </message>
    <message>
        <source>（此前另有 %1 次失败未记录）</source>
        <translation> (%1 more failures before were not logged)</translation>
    </message>
    <message>
        <source>告警 Webhook 未启用：[ALARM] WEBHOOK=%1 不是 http(s) 地址</source>
        <translation>Alarm webhook not enabled: [ALARM] WEBHOOK=%1 is not an http(s) address</translation>
    </message>
    <message>
        <source>告警 Webhook 未启用：%1 需要 TLS，本机的 Qt 没有 TLS 支持</source>
        <translation>Alarm webhook not enabled: %1 needs TLS, and this machine&apos;s Qt has no TLS support</translation>
    </message>
    <message>
        <source>（用户名、路径与参数不记入日志）</source>
        <translation>(user name, path and query not logged)</translation>
    </message>
    <message>
        <source>（地址不记入日志）</source>
        <translation>(address not logged)</translation>
    </message>
    <message>
        <source>%1 秒内未完成</source>
        <translation>not finished within %1 seconds</translation>
    </message>
    <message>
        <source>无法解析主机名</source>
        <translation>cannot resolve the host name</translation>
    </message>
    <message>
        <source>应答头超过 %1 字节</source>
        <translation>reply header over %1 bytes</translation>
    </message>
    <message>
        <source>应答不是 HTTP</source>
        <translation>the reply is not HTTP</translation>
    </message>
    <message>
        <source>HTTP %1（不跟随重定向）</source>
        <translation>HTTP %1 (redirects are not followed)</translation>
    </message>
</context>
<context>
    <name>CellText</name>
    <message>
        <source>已发送数据包,等待回应...</source>
        <translation>Request sent, waiting for the reply...</translation>
    </message>
    <message>
        <source>已收到正确的回应包</source>
        <translation>Correct reply received</translation>
    </message>
    <message>
        <source>正在尝试连接服务器</source>
        <translation>Connecting to the server</translation>
    </message>
    <message>
        <source>应答包错误：%1</source>
        <translation>Wrong reply: %1</translation>
    </message>
    <message>
        <source>SOCKET错误:%1</source>
        <translation>SOCKET error: %1</translation>
    </message>
    <message>
        <source>SOCKET超时:%1ms</source>
        <translation>SOCKET timeout: %1ms</translation>
    </message>
    <message>
        <source>超过%1ms</source>
        <translation>Over %1ms</translation>
    </message>
    <message>
        <source>累计错误数:%1</source>
        <translation>Errors so far: %1</translation>
    </message>
    <message>
        <source>平均延时:%1ms  丢包率:%2%</source>
        <translation>Mean delay: %1ms  Loss: %2%</translation>
    </message>
    <message>
        <source>平均延时:%1ms  丢包率:%2%(%3/%4)</source>
        <translation>Mean delay: %1ms  Loss: %2%(%3/%4)</translation>
    </message>
    <message>
        <source>初始化完成</source>
        <translation>Loaded</translation>
    </message>
    <message>
        <source>系统网络信息报告网络已断开</source>
        <translation>The system reports the network as disconnected</translation>
    </message>
    <message>
        <source>检查地址%1无响应</source>
        <translation>No answer from the check address %1</translation>
    </message>
</context>
<context>
    <name>Column</name>
    <message>
        <source>启用</source>
        <translation>On</translation>
    </message>
    <message>
        <source>服务器名称</source>
        <translation>Server name</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>SOCKET时间</source>
        <translation>SOCKET time</translation>
    </message>
    <message>
        <source>SOCKET错误</source>
        <translation>SOCKET errors</translation>
    </message>
    <message>
        <source>Ping延时</source>
        <translation>Ping delay</translation>
    </message>
    <message>
        <source>Ping错误</source>
        <translation>Ping errors</translation>
    </message>
    <message>
        <source>Ping明细</source>
        <translation>Ping details</translation>
    </message>
    <message>
        <source>WinSock发送数据</source>
        <translation>WinSock request</translation>
    </message>
    <message>
        <source>正确应答数据</source>
        <translation>Expected reply</translation>
    </message>
    <message>
        <source>入库时间</source>
        <translation>Added</translation>
    </message>
</context>
<context>
    <name>ConsoleTools</name>
    <message>
        <source>无法打开控制台:服务器地址或端口为空或以“-”开头</source>
        <translation>Cannot open the console: the server&apos;s address or port is empty or starts with &quot;-&quot;</translation>
    </message>
    <message>
        <source>无法打开控制台:找不到 %1 程序</source>
        <translation>Cannot open the console: the program %1 was not found</translation>
    </message>
    <message>
        <source>无法打开控制台:%1 无法启动</source>
        <translation>Cannot open the console: %1 could not be started</translation>
    </message>
    <message>
        <source>无法打开控制台:找不到终端程序(如 xterm)</source>
        <translation>Cannot open the console: no terminal program (such as xterm) was found</translation>
    </message>
</context>
<context>
    <name>CsvRecords</name>
    <message>
        <source>文件以 UTF-8 标记开头，但第%1行有不是 UTF-8 的字节；未导入任何内容</source>
        <translation>The file starts with a UTF-8 mark, but line %1 has bytes that are not UTF-8; nothing was imported</translation>
    </message>
    <message>
        <source>第%1行有既不是 UTF-8 也不是 GB18030 的字节</source>
        <translation>line %1 has bytes that are neither UTF-8 nor GB18030</translation>
    </message>
    <message>
        <source>按 UTF-8 读第%1行有错误的字节，按 GB18030 读第%2行有错误的字节</source>
        <translation>read as UTF-8, line %1 has wrong bytes; read as GB18030, line %2 has</translation>
    </message>
    <message>
        <source>无法识别文件的编码：%1；未导入任何内容</source>
        <translation>Cannot tell the file&apos;s encoding: %1; nothing was imported</translation>
    </message>
    <message>
        <source>按 %1 读，第%2行有不属于它的字节；未导入任何内容</source>
        <translation>Read as %1, line %2 has bytes that do not belong to it; nothing was imported</translation>
    </message>
    <message>
        <source>UTF-8（带 BOM）</source>
        <translation>UTF-8 (with BOM)</translation>
    </message>
</context>
<context>
    <name>DateFormat</name>
    <message>
        <source>MM-dd HH:mm</source>
        <translation>MMM d HH:mm</translation>
    </message>
    <message>
        <source>yyyy-MM-dd HH:mm</source>
        <translation>MMM d, yyyy HH:mm</translation>
    </message>
    <message>
        <source>yyyy-MM-dd</source>
        <translation>MMM d, yyyy</translation>
    </message>
    <message>
        <source>yyyy-MM-dd HH:mm:ss</source>
        <translation>MMM d, yyyy HH:mm:ss</translation>
    </message>
</context>
<context>
    <name>EchoFigures</name>
    <message>
        <source>回应 %1/%2</source>
        <translation>Replies %1/%2</translation>
    </message>
    <message>
        <source>  最小 %1</source>
        <translation>  min %1</translation>
    </message>
    <message>
        <source>  中位 %1</source>
        <translation>  median %1</translation>
    </message>
    <message>
        <source>  最大 %1</source>
        <translation>  max %1</translation>
    </message>
    <message>
        <source>  抖动 %1</source>
        <translation>  jitter %1</translation>
    </message>
</context>
<context>
    <name>ExportHistory</name>
    <message>
        <source>用法：qorvinmon --export-history [--server ID] [--from 时间] [--to 时间]
时间为日期（当天本地零点）或 ISO 8601 日期时间，例如 2026-12-21、
2026-12-21T08:00、2026-12-21T08:00:00+08:00。
</source>
        <translation>Usage: qorvinmon --export-history [--server ID] [--from TIME] [--to TIME]
TIME is a date (local midnight of that day) or an ISO 8601 date and time, such as 2026-12-21,
2026-12-21T08:00, 2026-12-21T08:00:00+08:00.
</translation>
    </message>
    <message>
        <source>注意：--from 落在只剩汇总记录的时段内，该时段整段导出，自 %1 起。
</source>
        <translation>Note: --from falls in a time kept only as totals; that time is exported whole, from %1.
</translation>
    </message>
    <message>
        <source>注意：--to 落在只剩汇总记录的时段内，该时段整段导出，至 %1 止。
</source>
        <translation>Note: --to falls in a time kept only as totals; that time is exported whole, up to %1.
</translation>
    </message>
    <message>
        <source>未知的参数：%1
</source>
        <translation>Unknown argument: %1
</translation>
    </message>
    <message>
        <source>%1 后面缺少值。
</source>
        <translation>%1 needs a value.
</translation>
    </message>
    <message>
        <source>服务器ID不是整数：%1
</source>
        <translation>The server ID is not an integer: %1
</translation>
    </message>
    <message>
        <source>无法识别的时间：%1
</source>
        <translation>Time not understood: %1
</translation>
    </message>
    <message>
        <source>历史记录文件不存在：%1
</source>
        <translation>The history file does not exist: %1
</translation>
    </message>
    <message>
        <source>无法读取历史记录文件 %1：%2
</source>
        <translation>Cannot read the history file %1: %2
</translation>
    </message>
    <message>
        <source>无法写出历史记录：%1
</source>
        <translation>Cannot write the history out: %1
</translation>
    </message>
</context>
<context>
    <name>ExportTarget</name>
    <message>
        <source>文件夹</source>
        <translation>a folder</translation>
    </message>
    <message>
        <source>管道</source>
        <translation>a pipe</translation>
    </message>
    <message>
        <source>套接字</source>
        <translation>a socket</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>a device</translation>
    </message>
    <message>
        <source>特殊文件</source>
        <translation>a special file</translation>
    </message>
    <message>
        <source>无法导出到 %1：它已存在，是%2而不是普通文件</source>
        <translation>Cannot export to %1: it exists and is %2, not a regular file</translation>
    </message>
</context>
<context>
    <name>FormFind</name>
    <message>
        <source>搜索服务器</source>
        <translation>Find a server</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>关键字:</source>
        <translation>Keyword:</translation>
    </message>
</context>
<context>
    <name>FormImportPreview</name>
    <message>
        <source>导入服务器列表 - %1</source>
        <translation>Import server list - %1</translation>
    </message>
    <message>
        <source>行号</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>自动识别</source>
        <translation>Detect</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>编码：</source>
        <translation>Encoding:</translation>
    </message>
</context>
<context>
    <name>FormInfo</name>
    <message>
        <source>服务器详细信息</source>
        <translation>Server details</translation>
    </message>
    <message>
        <source>服务器信息</source>
        <translation>Server info</translation>
    </message>
    <message>
        <source>SOCKET测试</source>
        <translation>SOCKET test</translation>
    </message>
    <message>
        <source>PING测试</source>
        <translation>PING test</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>历史记录</source>
        <translation>History</translation>
    </message>
    <message>
        <source>SOCKET状态:</source>
        <translation>SOCKET state:</translation>
    </message>
    <message>
        <source>服务器名:</source>
        <translation>Server name:</translation>
    </message>
    <message>
        <source>I   P地址:</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>发送数据:</source>
        <translation>Data sent:</translation>
    </message>
    <message>
        <source>响应数据:</source>
        <translation>Reply data:</translation>
    </message>
    <message>
        <source>目标端口:</source>
        <translation>Target port:</translation>
    </message>
</context>
<context>
    <name>FormMain</name>
    <message>
        <source>监控列表</source>
        <translation>Monitored</translation>
    </message>
    <message>
        <source>异常服务器</source>
        <translation>Failing</translation>
    </message>
    <message>
        <source>搜索服务器</source>
        <translation>Find server</translation>
    </message>
    <message>
        <source>添加服务器</source>
        <translation>Add server</translation>
    </message>
    <message>
        <source>开始监控</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>退出系统</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>程序初始化中...</source>
        <translation>Starting up...</translation>
    </message>
    <message>
        <source>Powered By Yelmar工作室</source>
        <translation>Powered By Yelmar Studio</translation>
    </message>
    <message>
        <source>Qorvin服务器监控[Yelmar工作室]</source>
        <translation>Qorvin Server Monitor [Yelmar Studio]</translation>
    </message>
    <message>
        <source>%1[版本:%2]</source>
        <translation>%1 [version: %2]</translation>
    </message>
    <message>
        <source>服务器监控系统</source>
        <translation>Server monitoring system</translation>
    </message>
    <message>
        <source>版本:%1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>[作者:Yelmar工作室]</source>
        <translation>[by Yelmar Studio]</translation>
    </message>
    <message>
        <source>SOCKET回应:0/%1</source>
        <translation>SOCKET replies: 0/%1</translation>
    </message>
    <message>
        <source>我并没有被关闭！而是被最小化到了这里</source>
        <translation>I was not closed! I was minimised to here</translation>
    </message>
    <message>
        <source>如果要退出程序，请右键我！然后选择退出</source>
        <translation>To quit the program, right-click me and choose Exit</translation>
    </message>
    <message>
        <source>你注意到没？</source>
        <translation>Did you notice?</translation>
    </message>
    <message>
        <source>Qorvin服务器监控</source>
        <translation>Qorvin Server Monitor</translation>
    </message>
    <message>
        <source>数据库:</source>
        <translation>Database:</translation>
    </message>
    <message>
        <source>回应数:</source>
        <translation>Replies:</translation>
    </message>
    <message>
        <source>任务等待开始</source>
        <translation>Waiting to start</translation>
    </message>
    <message>
        <source>SOCKET异常:0</source>
        <translation>Socket failures: 0</translation>
    </message>
    <message>
        <source>Ping异常:0</source>
        <translation>Ping failures: 0</translation>
    </message>
</context>
<context>
    <name>FormSetup</name>
    <message>
        <source>保存配置文件失败！</source>
        <translation>Saving the settings file failed!</translation>
    </message>
    <message>
        <source>系统配置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>监控选项</source>
        <translation>Monitor options</translation>
    </message>
    <message>
        <source>循环任务间隔:</source>
        <translation>Task interval:</translation>
    </message>
    <message>
        <source>POST报警阀值:</source>
        <translation>POST limit:</translation>
    </message>
    <message>
        <source>PING报警阀值:</source>
        <translation>PING limit:</translation>
    </message>
    <message>
        <source>SOCKET超时:</source>
        <translation>Timeout:</translation>
    </message>
    <message>
        <source>系统默认皮肤:</source>
        <translation>Default skin:</translation>
    </message>
    <message>
        <source>单位：秒
一次任务结束后到下一次开始的倒计时；两次任务开始相隔约为此值加 1 秒。</source>
        <translation>In seconds
The countdown from the end of one task to the start of the next; two task starts are about this value plus 1 second apart.</translation>
    </message>
    <message>
        <source>单位：次
SOCKET 连续失败达到此次数时报警。</source>
        <translation>In failures
An alarm when SOCKET fails this many times in a row.</translation>
    </message>
    <message>
        <source>单位：次
PING 连续失败达到此次数时报警。</source>
        <translation>In failures
An alarm when PING fails this many times in a row.</translation>
    </message>
    <message>
        <source>单位：毫秒
等待服务器回应的最长时间。</source>
        <translation>In milliseconds
The longest wait for a server&apos;s SOCKET reply.</translation>
    </message>
    <message>
        <source>新消息播放提示音</source>
        <translation>Sound for new messages</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>界面语言:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>下次启动时生效。
自动：系统区域设置为英文（LANG 等以 en 开头）时用英文，否则用中文。</source>
        <translation>Takes effect at the next start.
Automatic: English where the system locale is English (LANG and the like start with en), Chinese otherwise.</translation>
    </message>
</context>
<context>
    <name>FrmAbout</name>
    <message>
        <source>qorvinmon 按设定的间隔依次连接列表中每台服务器的 TCP 端口，发送请求文本，检查回应中是否含有预期的文字，并 Ping 服务器的地址。连续失败达到设定次数时，通知区域的图标弹出提示并闪烁。</source>
        <translation>At the set interval, qorvinmon connects to each listed server&apos;s TCP port, sends the request, checks the reply for the expected text and pings the address. After the set number of failures in a row, the tray icon shows a balloon and flashes.</translation>
    </message>
    <message>
        <source>本程序按现状提供，不作任何担保。它只报告本机测到的结果，不能代替完整的监控方案；请只检测您有权检测的服务器。</source>
        <translation>Provided as is, without warranty. It reports only what this machine measures and does not replace a full monitoring solution; check only servers you may check.</translation>
    </message>
    <message>
        <source>此时系统信息不可用</source>
        <translation>System information is not available now</translation>
    </message>
    <message>
        <source>应用程序标题</source>
        <translation>Application title</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>系统信息(&amp;S)...</source>
        <translation>&amp;System info...</translation>
    </message>
    <message>
        <source>关于 %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>版本 %1</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>Headless</name>
    <message>
        <source>分片无效：%1（应为 K/N，1 ≤ K ≤ N ≤ %2）</source>
        <translation>Invalid shard: %1 (must be K/N, 1 ≤ K ≤ N ≤ %2)</translation>
    </message>
    <message>
        <source>历史记录已恢复写入：%1</source>
        <translation>History is written again: %1</translation>
    </message>
    <message>
        <source>数据库：服务器列表已载入 %1</source>
        <translation>Database: server list loaded %1</translation>
    </message>
    <message>
        <source>数据库：%1 秒内无法读取服务器列表，退出 %2</source>
        <translation>Database: the server list could not be read within %1 seconds; exiting %2</translation>
    </message>
    <message>
        <source>数据库：无法读取服务器列表（被其他程序锁定？），%1 秒内重试 %2</source>
        <translation>Database: cannot read the server list (locked by another program?); retrying within %1 seconds %2</translation>
    </message>
</context>
<context>
    <name>History</name>
    <message>
        <source>历史记录文件已损坏，已改名为 %1，重新开始记录</source>
        <translation>The history file was damaged; it was renamed to %1 and recording starts anew</translation>
    </message>
    <message>
        <source>不是历史记录文件</source>
        <translation>Not a history file</translation>
    </message>
    <message>
        <source>文件为旧版格式，启动一次监控程序后即可读取</source>
        <translation>The file has the old format; start the monitor once and it can be read</translation>
    </message>
    <message>
        <source>无法改名损坏的文件</source>
        <translation>Cannot rename the damaged file</translation>
    </message>
    <message>
        <source>历史记录无法写入(%1)：%2</source>
        <translation>History cannot be written (%1): %2</translation>
    </message>
    <message>
        <source>历史记录无法整理(%1)：%2</source>
        <translation>History cannot be rolled up (%1): %2</translation>
    </message>
    <message>
        <source>无法读取历史记录文件 %1：%2</source>
        <translation>Cannot read the history file %1: %2</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>无法写入文件：%1</source>
        <translation>Cannot write the file: %1</translation>
    </message>
    <message>
        <source>已导出 %1 行到 %2</source>
        <translation>Exported %1 lines to %2</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>可用率</source>
        <translation>Availability</translation>
    </message>
    <message>
        <source>探测次数</source>
        <translation>Probes</translation>
    </message>
    <message>
        <source>Ping丢失率</source>
        <translation>Ping loss</translation>
    </message>
    <message>
        <source>Ping次数</source>
        <translation>Pings</translation>
    </message>
    <message>
        <source>Socket中位数(ms)</source>
        <translation>Socket median (ms)</translation>
    </message>
    <message>
        <source>Ping中位数(ms)</source>
        <translation>Ping median (ms)</translation>
    </message>
    <message>
        <source>数据时段</source>
        <translation>Data span</translation>
    </message>
    <message>
        <source>可用率报表</source>
        <translation>Availability report</translation>
    </message>
    <message>
        <source>范围：</source>
        <translation>Range:</translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>统计时段：%1</source>
        <translation>Period counted: %1</translation>
    </message>
    <message>
        <source>实际统计时段：%1（所选范围的一端落在只剩汇总记录的时段内，该时段整段计入）</source>
        <translation>Period actually counted: %1 (an end of the chosen range falls in a time kept only as totals, which counts whole)</translation>
    </message>
    <message>
        <source>数据实际覆盖：%1（%2）</source>
        <translation>Data actually covers: %1 (%2)</translation>
    </message>
    <message>
        <source>所选范围内没有数据</source>
        <translation>No data in the chosen range</translation>
    </message>
    <message>
        <source>可用率 %1（%2次运行），Ping丢失率 %3（%4个Ping）</source>
        <translation>Availability %1 (%2 runs), Ping loss %3 (%4 pings)</translation>
    </message>
    <message>
        <source>暂无数据</source>
        <translation>No data yet</translation>
    </message>
    <message>
        <source>数据覆盖整个时段</source>
        <translation>Data covers the whole period</translation>
    </message>
    <message>
        <source>数据仅覆盖%1，最早 %2</source>
        <translation>Data covers only %1, earliest %2</translation>
    </message>
    <message>
        <source>历史记录</source>
        <translation>History</translation>
    </message>
    <message>
        <source>服务器 %1：%2  %3:%4</source>
        <translation>Server %1: %2  %3:%4</translation>
    </message>
    <message>
        <source>服务器 %1：尚无历史记录</source>
        <translation>Server %1: no history yet</translation>
    </message>
    <message>
        <source>所选范围</source>
        <translation>Chosen range</translation>
    </message>
    <message>
        <source>最近%1</source>
        <translation>Last %1</translation>
    </message>
    <message>
        <source>%1：%2（实际统计时段 %3）；%4</source>
        <translation>%1: %2 (period actually counted %3); %4</translation>
    </message>
    <message>
        <source>%1：%2；%3</source>
        <translation>%1: %2; %3</translation>
    </message>
    <message>
        <source>Ping往返时间</source>
        <translation>Ping round trip</translation>
    </message>
    <message>
        <source>Socket时间</source>
        <translation>Socket time</translation>
    </message>
    <message>
        <source>正确回应</source>
        <translation>Correct reply</translation>
    </message>
    <message>
        <source>未探测</source>
        <translation>Not probed</translation>
    </message>
    <message>
        <source>Socket失败</source>
        <translation>Socket failed</translation>
    </message>
    <message>
        <source>Ping丢失</source>
        <translation>Ping lost</translation>
    </message>
    <message>
        <source>故障期间</source>
        <translation>Outage</translation>
    </message>
    <message>
        <source>%1 至 %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>
正确回应 %1/%2，Ping丢失 %3/%4</source>
        <translation>
Correct replies %1/%2, Ping lost %3/%4</translation>
    </message>
    <message>
        <source>，未探测 %1</source>
        <translation>, not probed %1</translation>
    </message>
    <message>
        <source>%1天</source>
        <translation>%1 d</translation>
    </message>
    <message>
        <source>%1小时</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>%1分钟</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1%2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>1小时</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>24小时</source>
        <translation>24 hours</translation>
    </message>
    <message>
        <source>7天</source>
        <translation>7 days</translation>
    </message>
    <message>
        <source>30天</source>
        <translation>30 days</translation>
    </message>
    <message>
        <source>1年</source>
        <translation>1 year</translation>
    </message>
</context>
<context>
    <name>HistoryChart</name>
    <message>
        <source>Ping分布（最小–最大，四分位）</source>
        <translation>Ping spread (min–max, quartiles)</translation>
    </message>
    <message>
        <source>中位数：丢包0%</source>
        <translation>Median: 0% loss</translation>
    </message>
    <message>
        <source>中位数：丢包1%–99%</source>
        <translation>Median: 1%–99% loss</translation>
    </message>
    <message>
        <source>全部丢失：丢包100%</source>
        <translation>All lost: 100% loss</translation>
    </message>
    <message>
        <source>Ping分布: 最小 %1  下四分位 %2  中位 %3  上四分位 %4  最大 %5 ms</source>
        <translation>Ping spread: min %1  lower quartile %2  median %3  upper quartile %4  max %5 ms</translation>
    </message>
</context>
<context>
    <name>IcmpHint</name>
    <message>
        <source>无法打开ICMP套接字：系统不允许本程序发送Ping（net.ipv4.ping_group_range 不包含当前用户的组，程序也没有 CAP_NET_RAW 权限）。
解决方法一：sudo setcap cap_net_raw+ep %1，然后重新启动本程序。
解决方法二：sudo sysctl -w net.ipv4.ping_group_range=&quot;0 2147483647&quot;（写入 /etc/sysctl.d/ 下的配置文件可长期生效）。</source>
        <translation>Cannot open an ICMP socket: the system does not allow this program to send pings (net.ipv4.ping_group_range does not include the user&apos;s group, and the program lacks CAP_NET_RAW).
Fix one: sudo setcap cap_net_raw+ep %1, then start the program again.
Fix two: sudo sysctl -w net.ipv4.ping_group_range=&quot;0 2147483647&quot; (put it in a file under /etc/sysctl.d/ to keep it).</translation>
    </message>
</context>
<context>
    <name>InstanceLock</name>
    <message>
        <source>程序已在运行，同一程序文件夹只能运行一个监控程序：</source>
        <translation>The program is already running; one program folder runs one monitor only: </translation>
    </message>
    <message>
        <source>无法锁定程序文件夹 %1（%2）：程序照常运行，但不能阻止同一文件夹再运行一个监控程序</source>
        <translation>Cannot lock the program folder %1 (%2): the program runs as usual, but cannot keep a second monitor from running in the same folder</translation>
    </message>
</context>
<context>
    <name>MainMenus</name>
    <message>
        <source>系统菜单</source>
        <translation>System menu</translation>
    </message>
    <message>
        <source>开始监控(&amp;S)</source>
        <translation>&amp;Start monitoring</translation>
    </message>
    <message>
        <source>系统设置(&amp;E)</source>
        <translation>S&amp;ettings</translation>
    </message>
    <message>
        <source>退出系统</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>服务器选项(&amp;M)</source>
        <translation>Server &amp;options</translation>
    </message>
    <message>
        <source>查看服务器(&amp;I)</source>
        <translation>V&amp;iew server</translation>
    </message>
    <message>
        <source>历史记录(&amp;H)</source>
        <translation>&amp;History</translation>
    </message>
    <message>
        <source>可用率报表</source>
        <translation>Availability report</translation>
    </message>
    <message>
        <source>添加服务器(&amp;A)</source>
        <translation>&amp;Add server</translation>
    </message>
    <message>
        <source>编辑服务器(&amp;E)</source>
        <translation>&amp;Edit server</translation>
    </message>
    <message>
        <source>搜索服务器(&amp;F)</source>
        <translation>&amp;Find server</translation>
    </message>
    <message>
        <source>载入已监控(&amp;I)</source>
        <translation>Load &amp;monitored</translation>
    </message>
    <message>
        <source>载入未监控(&amp;N)</source>
        <translation>Load &amp;not monitored</translation>
    </message>
    <message>
        <source>载入所有项(&amp;V)</source>
        <translation>Load e&amp;very item</translation>
    </message>
    <message>
        <source>Telnet命令测试</source>
        <translation>Telnet command test</translation>
    </message>
    <message>
        <source>Ping 命令测试</source>
        <translation>Ping command test</translation>
    </message>
    <message>
        <source>导出服务器列表...</source>
        <translation>Export server list...</translation>
    </message>
    <message>
        <source>导入服务器列表...</source>
        <translation>Import server list...</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>系统帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>关于本软件</source>
        <translation>About</translation>
    </message>
    <message>
        <source>提示:右键点击服务器打开服务器选项</source>
        <translation>Tip: right-click a server for its options</translation>
    </message>
    <message>
        <source>主题列表</source>
        <translation>Theme list</translation>
    </message>
    <message>
        <source>主题(&amp;T)</source>
        <translation>&amp;Theme</translation>
    </message>
</context>
<context>
    <name>MetricsEndpoint</name>
    <message>
        <source>[ALARM] ALERTMANAGER 不是 http(s) 地址，未启用</source>
        <translation>[ALARM] ALERTMANAGER is not an http(s) address; not enabled</translation>
    </message>
    <message>
        <source>Alertmanager %1 未接受告警: %2</source>
        <translation>Alertmanager %1 did not accept the alert: %2</translation>
    </message>
    <message>
        <source>指标服务未启动：%1</source>
        <translation>Metrics service not started: %1</translation>
    </message>
    <message>
        <source>[METRICS] LISTEN=%1 不是“地址:端口”</source>
        <translation>[METRICS] LISTEN=%1 is not “address:port”</translation>
    </message>
    <message>
        <source>无法监听 %1：%2</source>
        <translation>Cannot listen on %1: %2</translation>
    </message>
    <message>
        <source>警告：指标服务的令牌以明文 HTTP 发往其他主机；请在 [METRICS] WEBCONFIG= 的文件中配置 TLS</source>
        <translation>Warning: the metrics token goes to other hosts over plain HTTP; set up TLS in the [METRICS] WEBCONFIG= file</translation>
    </message>
    <message>
        <source>监听地址不是本机回环地址；对其他主机开放需要 [METRICS] ALLOW_REMOTE=1 和 TOKEN=（或 WEBCONFIG= 中的 TLS 与用户）</source>
        <translation>The listen address is not a loopback address; opening it to other hosts needs [METRICS] ALLOW_REMOTE=1 and TOKEN= (or TLS and users in WEBCONFIG=)</translation>
    </message>
    <message>
        <source>%1 设了 basic_auth_users 却没有 tls_server_config：密码不能以明文 HTTP 发往其他主机</source>
        <translation>%1 sets basic_auth_users without tls_server_config: passwords must not go to other hosts over plain HTTP</translation>
    </message>
    <message>
        <source>ALLOW_REMOTE=1 还需要 [METRICS] TOKEN=，或 WEBCONFIG= 中的 tls_server_config 与 basic_auth_users</source>
        <translation>ALLOW_REMOTE=1 also needs [METRICS] TOKEN=, or tls_server_config and basic_auth_users in WEBCONFIG=</translation>
    </message>
    <message>
        <source>指标服务仍用原来的 TLS 与用户设置：%1</source>
        <translation>The metrics service keeps its former TLS and user settings: %1</translation>
    </message>
    <message>
        <source>指标服务已重新读取 %1</source>
        <translation>The metrics service has read %1 again</translation>
    </message>
    <message>
        <source>第 %1 行不是“键: 值”</source>
        <translation>line %1 is not “key: value”</translation>
    </message>
    <message>
        <source>无法读取 %1</source>
        <translation>cannot read %1</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1：第 %2 行的“%3”不认识</source>
        <translation>%1: “%3” on line %2 is not known</translation>
    </message>
    <message>
        <source>%1：tls_server_config 需要 cert_file 和 key_file</source>
        <translation>%1: tls_server_config needs cert_file and key_file</translation>
    </message>
    <message>
        <source>证书文件 %1 中没有 PEM 证书</source>
        <translation>The certificate file %1 holds no PEM certificate</translation>
    </message>
    <message>
        <source>证书 %1 已于 %2 过期</source>
        <translation>The certificate %1 expired on %2</translation>
    </message>
    <message>
        <source>证书 %1 要到 %2 才生效</source>
        <translation>The certificate %1 is valid only from %2</translation>
    </message>
    <message>
        <source>无法读取私钥文件 %1</source>
        <translation>Cannot read the private key file %1</translation>
    </message>
    <message>
        <source>私钥文件 %1 不是 PEM 格式的 RSA 或 EC 私钥</source>
        <translation>The private key file %1 is not an RSA or EC private key in PEM form</translation>
    </message>
    <message>
        <source>客户端 CA 文件 %1 中没有 PEM 证书</source>
        <translation>The client CA file %1 holds no PEM certificate</translation>
    </message>
</context>
<context>
    <name>ModuleDB</name>
    <message>
        <source>数据库：连接成功</source>
        <translation>Database: connected</translation>
    </message>
    <message>
        <source>数据库：连接失败</source>
        <translation>Database: connection failed</translation>
    </message>
    <message>
        <source>没有找到该服务器的记录(它可能已被删除),没有更改任何数据</source>
        <translation>No record of this server was found (it may have been deleted); nothing was changed</translation>
    </message>
    <message>
        <source>数据库操作失败:</source>
        <translation>Database operation failed: </translation>
    </message>
    <message>
        <source>错误描述:</source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>数据库未连接</source>
        <translation>The database is not connected</translation>
    </message>
    <message>
        <source>端口必须在1到65535之间</source>
        <translation>The port must be between 1 and 65535</translation>
    </message>
</context>
<context>
    <name>MonitorEngine</name>
    <message>
        <source>SOCKET回应:%1/%2[%3%]</source>
        <translation>SOCKET replies: %1/%2[%3%]</translation>
    </message>
    <message>
        <source>Ping已停用:系统不允许本程序发送ICMP</source>
        <translation>Ping off: the system does not allow this program to send ICMP</translation>
    </message>
    <message>
        <source>停止监控</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>正在监控...</source>
        <translation>Monitoring...</translation>
    </message>
    <message>
        <source>开始监控</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>任务等待开始</source>
        <translation>Waiting to start</translation>
    </message>
    <message>
        <source>[等待开始任务]</source>
        <translation>[Waiting to start]</translation>
    </message>
    <message>
        <source>等待开始任务...</source>
        <translation>Waiting to start...</translation>
    </message>
    <message>
        <source>Socket异常:%1</source>
        <translation>Socket failures: %1</translation>
    </message>
    <message>
        <source>Ping异常:%1</source>
        <translation>Ping failures: %1</translation>
    </message>
    <message>
        <source>下次开始任务:%1秒后</source>
        <translation>Next run in %1 s</translation>
    </message>
    <message>
        <source>[ %1 秒后开始下次任务]</source>
        <translation>[Next run in %1 s]</translation>
    </message>
    <message>
        <source>任务正在进行:%1</source>
        <translation>Run in progress: %1</translation>
    </message>
    <message>
        <source>[任务正在进行...]</source>
        <translation>[Run in progress...]</translation>
    </message>
    <message>
        <source>SOCKET回应:0/%1</source>
        <translation>SOCKET replies: 0/%1</translation>
    </message>
</context>
<context>
    <name>MuteCommands</name>
    <message>
        <source>直到取消静音</source>
        <translation>until unmuted</translation>
    </message>
    <message>
        <source>至%1</source>
        <translation>until %1</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>1小时</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>4小时</source>
        <translation>4 hours</translation>
    </message>
    <message>
        <source>8小时</source>
        <translation>8 hours</translation>
    </message>
    <message>
        <source>取消静音</source>
        <translation>Unmute</translation>
    </message>
    <message>
        <source>已静音%1，不发送告警</source>
        <translation>Muted %1; no alarms are sent</translation>
    </message>
    <message>
        <source>维护时段内，不发送告警</source>
        <translation>In a maintenance window; no alarms are sent</translation>
    </message>
    <message>
        <source>全部静音%1</source>
        <translation>All muted %1</translation>
    </message>
    <message>
        <source>%1台静音%2</source>
        <translation>%1 muted %2</translation>
    </message>
</context>
<context>
    <name>ResultList</name>
    <message>
        <source>对不起,更改状态失败</source>
        <translation>Sorry, the state could not be changed</translation>
    </message>
</context>
<context>
    <name>ServerDialog</name>
    <message>
        <source>添加服务器信息</source>
        <translation>Add a server</translation>
    </message>
    <message>
        <source>对不起,添加失败</source>
        <translation>Sorry, adding failed</translation>
    </message>
    <message>
        <source>恭喜,添加成功</source>
        <translation>Added</translation>
    </message>
    <message>
        <source>添加新服务器信息成功</source>
        <translation>The new server was added</translation>
    </message>
    <message>
        <source>提示：添加新服务器信息成功</source>
        <translation>Note: the new server was added</translation>
    </message>
    <message>
        <source>服务器名称不能为空！</source>
        <translation>The server name must not be empty!</translation>
    </message>
    <message>
        <source>服务器IP地址不能为空！</source>
        <translation>The server IP address must not be empty!</translation>
    </message>
    <message>
        <source>数据库中无该端口信息</source>
        <translation>The database has no template for this port</translation>
    </message>
    <message>
        <source>提示：保存的响应数据应是服务器每次都会发送的文字（如状态行 &quot;HTTP/1.1 200 OK&quot;），每次不同的内容（如 Date: 头）不要保存。</source>
        <translation>Note: the reply data saved should be text the server sends every time (such as the status line &quot;HTTP/1.1 200 OK&quot;); do not save what differs each time (such as the Date: header).</translation>
    </message>
    <message>
        <source>服务器信息</source>
        <translation>Server info</translation>
    </message>
    <message>
        <source>加载模版</source>
        <translation>Load template</translation>
    </message>
    <message>
        <source>启用监控</source>
        <translation>Monitor it</translation>
    </message>
    <message>
        <source>服务器名:</source>
        <translation>Server name:</translation>
    </message>
    <message>
        <source>I   P地址:</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>目标端口:</source>
        <translation>Target port:</translation>
    </message>
    <message>
        <source>发送数据:</source>
        <translation>Data sent:</translation>
    </message>
    <message>
        <source>响应数据:</source>
        <translation>Reply data:</translation>
    </message>
    <message>
        <source>SOCKET状态:</source>
        <translation>SOCKET state:</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>端口类型[%1]</source>
        <translation>Port type [%1]</translation>
    </message>
    <message>
        <source>测试错误：%1</source>
        <translation>Test error: %1</translation>
    </message>
    <message>
        <source>SOCKET错误：%1</source>
        <translation>SOCKET error: %1</translation>
    </message>
    <message>
        <source>SOCKET[IP:%1:%2] 状态:%3</source>
        <translation>SOCKET[IP:%1:%2] %3</translation>
    </message>
    <message>
        <source>编辑服务器信息</source>
        <translation>Edit server</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>对不起,保存失败</source>
        <translation>Sorry, saving failed</translation>
    </message>
    <message>
        <source>恭喜,编辑成功</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>保存服务器信息成功</source>
        <translation>The server was saved</translation>
    </message>
    <message>
        <source>确认？</source>
        <translation>Confirm?</translation>
    </message>
    <message>
        <source>确定删除该服务器信息?
删除后无法恢复!</source>
        <translation>Delete this server?
It cannot be restored afterwards!</translation>
    </message>
    <message>
        <source>对不起,删除失败</source>
        <translation>Sorry, deleting failed</translation>
    </message>
</context>
<context>
    <name>ServerDialogs</name>
    <message>
        <source>CSV 文件 (*.csv);;所有文件 (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>导出服务器列表</source>
        <translation>Export server list</translation>
    </message>
    <message>
        <source>导入服务器列表</source>
        <translation>Import server list</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>已导出 %1 台服务器到 %2</source>
        <translation>Exported %1 servers to %2</translation>
    </message>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>已从 %1 导入 %2 台服务器</source>
        <translation>Imported %2 servers from %1</translation>
    </message>
    <message>
        <source>，跳过 %1 行</source>
        <translation>, skipped %1 lines</translation>
    </message>
</context>
<context>
    <name>ServerListCsv</name>
    <message>
        <source>列数应为 %1，实为 %2</source>
        <translation>Expected %1 columns, found %2</translation>
    </message>
    <message>
        <source>名称为空</source>
        <translation>Name is empty</translation>
    </message>
    <message>
        <source>地址为空</source>
        <translation>Address is empty</translation>
    </message>
    <message>
        <source>端口不在 1..65535：%1</source>
        <translation>Port not in 1..65535: %1</translation>
    </message>
    <message>
        <source>enabled 应为 0 或 1：%1</source>
        <translation>enabled must be 0 or 1: %1</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>第%1行的引号没有闭合：从那里到文件末尾都被读作一个字段，其后的行没有读作记录；未导入任何内容</source>
        <translation>The quote on line %1 is not closed: from there to the end of the file everything was read as one field and no later line as a record; nothing was imported</translation>
    </message>
    <message>
        <source>第1行应为表头 %1</source>
        <translation>Line 1 must be the header %1</translation>
    </message>
    <message>
        <source>已存在相同的服务器，跳过</source>
        <translation>The same server exists already; skipped</translation>
    </message>
    <message>
        <source>第%1行：%2</source>
        <translation>Line %1: %2</translation>
    </message>
    <message>
        <source>%1；可导入 %2 行，已存在 %3 行，错误 %4 行</source>
        <translation>%1; %2 lines to import, %3 already there, %4 wrong</translation>
    </message>
    <message>
        <source>编码 %1（推测：Latin-1 或 Windows-1252 的文件也可能这样读出，请核对名称）</source>
        <translation>Encoding %1 (a guess: a Latin-1 or Windows-1252 file may read like this too; check the names)</translation>
    </message>
    <message>
        <source>编码 %1</source>
        <translation>Encoding %1</translation>
    </message>
</context>
<context>
    <name>ServerListVerbs</name>
    <message>
        <source>数据库：连接失败 %1: %2</source>
        <translation>Database: connection failed %1: %2</translation>
    </message>
    <message>
        <source>用法：qorvinmon %1 文件.csv%2</source>
        <translation>Usage: qorvinmon %1 FILE.csv%2</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>%1 不是 UTF-8：可能是 GB18030，也可能是 Latin-1 或 Windows-1252；请用 --encoding 指定（%2）；未导入任何内容</source>
        <translation>%1 is not UTF-8: it may be GB18030, or Latin-1 or Windows-1252; name it with --encoding (%2); nothing was imported</translation>
    </message>
</context>
<context>
    <name>ServiceSettings</name>
    <message>
        <source>指标端点未启动：[METRICS] TOKEN 只有 %1 个字符，至少需要 %2 个</source>
        <translation>Metrics endpoint not started: [METRICS] TOKEN has only %1 characters, it needs at least %2</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>设置文件 %1 含有 [METRICS] TOKEN 或 [ALARM] WEBHOOK，但无法改为只有本用户可以读写，请自行执行 chmod 600</source>
        <translation>The settings file %1 holds [METRICS] TOKEN or [ALARM] WEBHOOK but could not be made readable and writable by this user only; run chmod 600 on it yourself</translation>
    </message>
    <message>
        <source>设置文件 %1 含有 [METRICS] TOKEN 或 [ALARM] WEBHOOK，已改为只有本用户可以读写</source>
        <translation>The settings file %1 holds [METRICS] TOKEN or [ALARM] WEBHOOK; it is now readable and writable by this user only</translation>
    </message>
</context>
<context>
    <name>SetupSave</name>
    <message>
        <source>循环任务间隔</source>
        <translation>Task interval</translation>
    </message>
    <message>
        <source>POST报警阀值</source>
        <translation>POST alarm threshold</translation>
    </message>
    <message>
        <source>PING报警阀值</source>
        <translation>PING alarm threshold</translation>
    </message>
    <message>
        <source>SOCKET超时</source>
        <translation>SOCKET timeout</translation>
    </message>
    <message>
        <source>类型不匹配：%1“%2”不是一个数字。</source>
        <translation>Type mismatch: %1 &quot;%2&quot; is not a number.</translation>
    </message>
    <message>
        <source>溢出：%1“%2”超出了允许的范围。</source>
        <translation>Overflow: %1 &quot;%2&quot; is outside the allowed range.</translation>
    </message>
</context>
<context>
    <name>WskState</name>
    <message>
        <source>关闭</source>
        <translation>Closed</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>监听</source>
        <translation>Listening</translation>
    </message>
    <message>
        <source>连接未定</source>
        <translation>Pending</translation>
    </message>
    <message>
        <source>解析主机</source>
        <translation>Resolving</translation>
    </message>
    <message>
        <source>决定主机</source>
        <translation>Resolved</translation>
    </message>
    <message>
        <source>正在连接</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>已关闭</source>
        <translation>Closing</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
</TS>
