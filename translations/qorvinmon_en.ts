<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
        <translation>Cannot open the console: the server's address or port is empty or starts with "-"</translation>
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
    <name>EchoFigures</name>
    <message>
        <source>回应 %1/%2</source>
        <translation>replies %1/%2</translation>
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
解决方法二：sudo sysctl -w net.ipv4.ping_group_range="0 2147483647"（写入 /etc/sysctl.d/ 下的配置文件可长期生效）。</source>
        <translation>Cannot open an ICMP socket: the system does not allow this program to send pings (net.ipv4.ping_group_range does not include the user's group, and the program lacks CAP_NET_RAW).
Fix one: sudo setcap cap_net_raw+ep %1, then start the program again.
Fix two: sudo sysctl -w net.ipv4.ping_group_range="0 2147483647" (put it in a file under /etc/sysctl.d/ to keep it).</translation>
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
        <translation>Stop monitoring</translation>
    </message>
    <message>
        <source>正在监控...</source>
        <translation>Monitoring...</translation>
    </message>
    <message>
        <source>开始监控</source>
        <translation>Start monitoring</translation>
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
    <name>ResultList</name>
    <message>
        <source>对不起,更改状态失败</source>
        <translation>Sorry, the state could not be changed</translation>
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
        <translation>Type mismatch: %1 "%2" is not a number.</translation>
    </message>
    <message>
        <source>溢出：%1“%2”超出了允许的范围。</source>
        <translation>Overflow: %1 "%2" is outside the allowed range.</translation>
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
        <translation>Connection pending</translation>
    </message>
    <message>
        <source>解析主机</source>
        <translation>Resolving host</translation>
    </message>
    <message>
        <source>决定主机</source>
        <translation>Host resolved</translation>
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
        <translation>Peer closing</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
</TS>
