<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>app</name>
    <message>
        <source>Operator tool for RX4418K illuminance sensors on a Modbus RTU serial line.</source>
        <translation>RX4418K 光照度传感器（Modbus RTU 串行总线）的操作工具。</translation>
    </message>
    <message>
        <source>Print what COM1 to COM16 stand for (device, description, by-id path) and exit.</source>
        <translation>列出 COM1 至 COM16 各对应什么（设备、描述、by-id 路径）后退出。</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos; (see --help)</source>
        <translation>多余的参数 &apos;%1&apos;（见 --help）</translation>
    </message>
    <message>
        <source>The language of the window (Chinese unless the locale is English) and of these messages (English unless the locale is Chinese): en or zh.</source>
        <translation>窗口的语言（除非区域设置为英文，否则为中文）及这些信息的语言（除非区域设置为中文，否则为英文）：en 或 zh。</translation>
    </message>
    <message>
        <source>Start the virtual sensor rx4418k-sim and open the window on it as COM1 (comm.set is left as it is); the sensor stops when the window closes.</source>
        <translation>启动虚拟传感器 rx4418k-sim，并以 COM1 在窗口中打开它（comm.set 保持不变）；窗口关闭时虚拟传感器随之停止。</translation>
    </message>
    <message>
        <source>rx4418k-tool: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); the sensor from the command line: rx4418k (rx4418k --help)
</source>
        <translation>rx4418k-tool：没有可以打开窗口的显示器（DISPLAY 和 WAYLAND_DISPLAY 都未设置）；命令行使用传感器：rx4418k（rx4418k --help）
</translation>
    </message>
    <message>
        <source>The port list&apos;s COM1 to COM16 are the serial ports present. Set RX4418K_COMn to make
COMn any other device: RX4418K_COM1=/dev/pts/3 rx4418k-tool, or
RX4418K_COM2=tcp://HOST:PORT for a serial gateway (mbtcp://HOST[:PORT][/UNIT] for
a Modbus TCP one). Saving the settings in the window
keeps that device for COMn (comm.ports, beside comm.set), so the next start needs
no variable; a variable set then wins.
--demo shows the window on a virtual sensor: rx4418k-tool --demo</source>
        <translation>端口列表的 COM1 至 COM16 是本机现有的串口。设置 RX4418K_COMn 可让 COMn 代表
任何其他设备：RX4418K_COM1=/dev/pts/3 rx4418k-tool，或
RX4418K_COM2=tcp://主机:端口 表示串口网关（mbtcp://主机[:端口][/单元号] 表示
Modbus TCP 网关）。在窗口中保存设置时会为 COMn
记下该设备（comm.ports，在 comm.set 旁边），下次启动无需再设变量；届时设置的变量优先。
--demo 在虚拟传感器上显示窗口：rx4418k-tool --demo</translation>
    </message>
</context>
<context>
    <name>cli</name>
    <message>
        <source>the port did not open: %1</source>
        <translation>串口未能打开：%1</translation>
    </message>
    <message>
        <source> (%1 stands for no device here: see rx4418k ports, or set RX4418K_COM%2=/dev/ttyUSB0)</source>
        <translation>（%1 在本机没有对应的设备：见 rx4418k ports，或设置 RX4418K_COM%2=/dev/ttyUSB0）</translation>
    </message>
    <message>
        <source>port %1 is not COM1 to COM%2</source>
        <translation>端口 %1 不在 COM1 至 COM%2 之内</translation>
    </message>
    <message>
        <source>rate %1 is not %2 to %3 baud</source>
        <translation>波特率 %1 不在 %2 至 %3 之内</translation>
    </message>
    <message>
        <source>choose one with --port COMn|PATH, or save one in the window</source>
        <translation>请用 --port COMn|路径 指定，或在窗口中保存</translation>
    </message>
    <message>
        <source>bad port &apos;%1&apos;</source>
        <translation>无效的端口 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1: %2; no port to use: %3</source>
        <translation>%1：%2；没有可用的端口：%3</translation>
    </message>
    <message>
        <source>no port saved: %1</source>
        <translation>未保存端口：%1</translation>
    </message>
    <message>
        <source>rx4418k: %1: %2; using %3 at %4 baud
</source>
        <translation>rx4418k: %1：%2；改用 %3，波特率 %4
</translation>
    </message>
    <message>
        <source>%1 must be %2 (--force writes %3 anyway)</source>
        <translation>%1 应为 %2（加 --force 仍写入 %3）</translation>
    </message>
    <message>
        <source>wrote %1 %2, but the read-back failed: %3</source>
        <translation>已写入 %1 %2，但读回失败：%3</translation>
    </message>
    <message>
        <source>wrote %1, the sensor now holds %2</source>
        <translation>已写入 %1，传感器现为 %2</translation>
    </message>
    <message>
        <source>Station address, 1 to 247 (default 1).</source>
        <translation>站号，1 至 247（默认 1）。</translation>
    </message>
    <message>
        <source>set: write to every sensor on the line (station 0); none answers.</source>
        <translation>set：写入总线上所有传感器（站号 0）；无回复。</translation>
    </message>
    <message>
        <source>set: write a value outside its range.</source>
        <translation>set：写入超出范围的值。</translation>
    </message>
    <message>
        <source>One JSON object per result or error.</source>
        <translation>每个结果或错误输出一个 JSON 对象。</translation>
    </message>
    <message>
        <source>read: all six registers.</source>
        <translation>read：全部六个寄存器。</translation>
    </message>
    <message>
        <source>address: the new address.</source>
        <translation>address：新地址。</translation>
    </message>
    <message>
        <source>watch: the period, 50 to 60000 ms (default 1000).</source>
        <translation>watch：周期，50 至 60000 ms（默认 1000）。</translation>
    </message>
    <message>
        <source>watch: also write CSV to FILE, or only CSV to - (standard output).</source>
        <translation>watch：同时把 CSV 写入 FILE，或用 - 只向标准输出写 CSV。</translation>
    </message>
    <message>
        <source>scan: the rates to try.</source>
        <translation>scan：要尝试的波特率。</translation>
    </message>
    <message>
        <source>The language of the messages: en or zh (default: by the locale; English).</source>
        <translation>信息的语言：en 或 zh（默认按区域设置；英文）。</translation>
    </message>
    <message>
        <source>What to do (see above).</source>
        <translation>要执行的命令（见上）。</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>未指定命令</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>未知的命令 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--broadcast goes only with set</source>
        <translation>--broadcast 只能与 set 一起使用</translation>
    </message>
    <message>
        <source>--broadcast and --station exclude each other</source>
        <translation>--broadcast 与 --station 不能同时使用</translation>
    </message>
    <message>
        <source>bad --station &apos;%1&apos;: 1 to %2 (every sensor: --broadcast)</source>
        <translation>无效的 --station &apos;%1&apos;：应为 1 至 %2（所有传感器：--broadcast）</translation>
    </message>
    <message>
        <source>--period must be 50 to 60000 ms</source>
        <translation>--period 应为 50 至 60000 ms</translation>
    </message>
    <message>
        <source>bad --count &apos;%1&apos;</source>
        <translation>无效的 --count &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--json and --csv - both want standard output</source>
        <translation>--json 与 --csv - 都要使用标准输出</translation>
    </message>
    <message>
        <source>--timeout must be a whole number of ms, %1 to %2</source>
        <translation>--timeout 应为整数毫秒，%1 至 %2</translation>
    </message>
    <message>
        <source>cannot write standard output: %1</source>
        <translation>无法写入标准输出：%1</translation>
    </message>
    <message>
        <source> (see --help)</source>
        <translation>（见 --help）</translation>
    </message>
    <message>
        <source>%1 baud stations %2-%3</source>
        <translation>波特率 %1 站号 %2-%3</translation>
    </message>
    <message>
        <source>%1; not probed: %2</source>
        <translation>%1；未探测：%2</translation>
    </message>
    <message>
        <source>no sensor answered</source>
        <translation>没有传感器回复</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>standard output</source>
        <translation>标准输出</translation>
    </message>
    <message>
        <source>cannot write %1: %2; %3 %4 written</source>
        <translation>无法写入 %1：%2；已写入 %3 %4</translation>
    </message>
    <message>
        <source>row</source>
        <translation>行</translation>
    </message>
    <message>
        <source>rows</source>
        <translation>行</translation>
    </message>
    <message>
        <source>polls %1, good %2, failed %3</source>
        <translation>查询 %1 次，成功 %2 次，失败 %3 次</translation>
    </message>
    <message>
        <source>, lux min %1 mean %2 max %3</source>
        <translation>，lux 最小 %1 平均 %2 最大 %3</translation>
    </message>
    <message>
        <source>%1 baud, station %2 of %3-%4 </source>
        <translation>波特率 %1，站号 %2（%3-%4）</translation>
    </message>
    <message>
        <source>rx4418k: not recorded in the journal %1: %2
</source>
        <translation>rx4418k：未记入修改记录 %1：%2
</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>journal takes no argument</source>
        <translation>journal 不带参数</translation>
    </message>
    <message>
        <source>no password in --mqtt (every user of the machine sees the command line): use --mqtt-password-file or RX4418K_MQTT_PASSWORD</source>
        <translation>--mqtt 中不可含密码（本机每个用户都能看到命令行）：请用 --mqtt-password-file 或 RX4418K_MQTT_PASSWORD</translation>
    </message>
    <message>
        <source>mqtt: no client: %1</source>
        <translation>mqtt：无法创建客户端：%1</translation>
    </message>
    <message>
        <source>mqtt: %1:%2: %3</source>
        <translation>mqtt：%1:%2：%3</translation>
    </message>
    <message>
        <source>mqtt: %1:%2 not reached yet (%3); trying again</source>
        <translation>mqtt：尚未连上 %1:%2（%3），正在重试</translation>
    </message>
    <message>
        <source>mqtt: %1:%2 refused the connection: %3</source>
        <translation>mqtt：%1:%2 拒绝连接：%3</translation>
    </message>
    <message>
        <source>mqtt: connected again to %1:%2</source>
        <translation>mqtt：已重新连上 %1:%2</translation>
    </message>
    <message>
        <source>mqtt: connected to %1:%2</source>
        <translation>mqtt：已连上 %1:%2</translation>
    </message>
    <message>
        <source>mqtt: %1:%2 not reached yet; trying again</source>
        <translation>mqtt：尚未连上 %1:%2，正在重试</translation>
    </message>
    <message>
        <source>mqtt: lost %1:%2; readings are queued (at most %3) until it is back</source>
        <translation>mqtt：与 %1:%2 的连接断开；读数暂存（最多 %3 条），直到恢复</translation>
    </message>
    <message>
        <source>watch: stop after N periods (each polls every station once).</source>
        <translation>watch：N 个周期后停止（每个周期查询每个站号一次）。</translation>
    </message>
    <message>
        <source>watch, read: the stations to poll in turn, as a list such as 1,5,7-9; scan: the stations to probe, as N or FIRST-LAST.</source>
        <translation>watch、read：依次查询的站号列表，如 1,5,7-9；scan：要探测的站号，N 或 起-止。</translation>
    </message>
    <message>
        <source>watch, read: influx writes InfluxDB line protocol to standard output.</source>
        <translation>watch、read：influx 向标准输出写 InfluxDB 行协议。</translation>
    </message>
    <message>
        <source>watch: also publish each reading to mqtt://HOST[:PORT]/TOPIC-PREFIX (QoS 1).</source>
        <translation>watch：同时将每个读数发布到 mqtt://主机[:端口]/主题前缀（QoS 1）。</translation>
    </message>
    <message>
        <source>watch: the user name for the broker.</source>
        <translation>watch：消息代理的用户名。</translation>
    </message>
    <message>
        <source>watch: a file whose first line is the broker&apos;s password (else RX4418K_MQTT_PASSWORD).</source>
        <translation>watch：首行为消息代理密码的文件（否则用 RX4418K_MQTT_PASSWORD）。</translation>
    </message>
    <message>
        <source>watch: readings kept while the broker is away, 1 to 1000000 (default 10000); beyond, the oldest are dropped and counted.</source>
        <translation>watch：消息代理不在时暂存的读数，1 至 1000000（默认 10000）；超出时丢弃最旧的并计数。</translation>
    </message>
    <message>
        <source>watch: with --csv FILE, a new file each hour or day: hourly or daily.</source>
        <translation>watch：与 --csv FILE 同用，每小时或每天一个新文件：hourly 或 daily。</translation>
    </message>
    <message>
        <source>cannot read --mqtt-password-file %1: %2</source>
        <translation>无法读取 --mqtt-password-file %1：%2</translation>
    </message>
    <message>
        <source>--%1 goes with --mqtt</source>
        <translation>--%1 须与 --mqtt 同用</translation>
    </message>
    <message>
        <source>a password for the broker needs --mqtt-user</source>
        <translation>消息代理的密码需要 --mqtt-user</translation>
    </message>
    <message>
        <source>--mqtt-queue must be 1 to 1000000</source>
        <translation>--mqtt-queue 须为 1 至 1000000</translation>
    </message>
    <message>
        <source>--rotate is hourly or daily</source>
        <translation>--rotate 为 hourly 或 daily</translation>
    </message>
    <message>
        <source>--rotate goes with --csv FILE</source>
        <translation>--rotate 须与 --csv FILE 同用</translation>
    </message>
    <message>
        <source>--format goes with watch and read</source>
        <translation>--format 只用于 watch 和 read</translation>
    </message>
    <message>
        <source>--format is lines or influx</source>
        <translation>--format 为 lines 或 influx</translation>
    </message>
    <message>
        <source>--format influx goes with neither --json, --csv - nor --all</source>
        <translation>--format influx 不能与 --json、--csv - 或 --all 同用</translation>
    </message>
    <message>
        <source>--station and --stations exclude each other</source>
        <translation>--station 与 --stations 不能同用</translation>
    </message>
    <message>
        <source>--all reads one station</source>
        <translation>--all 只读一个站号</translation>
    </message>
    <message>
        <source>bad --stations &apos;%1&apos;: a list such as 1,5,7-9 of 1 to %2</source>
        <translation>--stations “%1” 无效：应为 1 至 %2 的列表，如 1,5,7-9</translation>
    </message>
    <message>
        <source>rx4418k: station %1: %2
</source>
        <translation>rx4418k：站号 %1：%2
</translation>
    </message>
    <message>
        <source>station %1: polls %2, good %3, no reply %4, checksum errors %5, exceptions %6, other failures %7, response median %8 p99 %9, longest failure run %10</source>
        <translation>站号 %1：查询 %2，成功 %3，无回复 %4，校验错误 %5，异常 %6，其他失败 %7，响应中位数 %8 p99 %9，最长连续失败 %10</translation>
    </message>
    <message>
        <source>, port lost %1</source>
        <translation>，串口断开 %1</translation>
    </message>
    <message>
        <source>mqtt: delivered %1, dropped %2 while the broker was away, %3 undelivered at the end
</source>
        <translation>mqtt：已送达 %1，消息代理不在时丢弃 %2，结束时未送达 %3
</translation>
    </message>
    <message>
        <source>--%1 goes with %2</source>
        <translation>--%1 只用于 %2</translation>
    </message>
    <message>
        <source>mqtt: %1 messages not delivered to the broker</source>
        <translation>mqtt：%1 条消息未送达消息代理</translation>
    </message>
    <message>
        <source>bad gateway address &apos;%1&apos;: tcp://HOST:PORT, PORT 1 to 65535</source>
        <translation>网关地址 “%1” 无效：应为 tcp://主机:端口，端口 1 至 65535</translation>
    </message>
    <message>
        <source>damaged: %1 bytes at byte %2, no row of the journal: %3
</source>
        <translation>已损坏：第 %2 字节起 %1 字节不是修改记录：%3
</translation>
    </message>
    <message>
        <source>rx4418k: %1: %2 damaged row(s)
</source>
        <translation>rx4418k：%1：%2 处已损坏
</translation>
    </message>
    <message>
        <source>--mqtt-password-file %1 is longer than %2 bytes: it holds the password on its first line</source>
        <translation>--mqtt-password-file %1 超过 %2 字节：它的第一行是密码</translation>
    </message>
    <message>
        <source>%1 is not a whole number from %2 to %3</source>
        <translation>%1 不是 %2 至 %3 之间的整数</translation>
    </message>
    <message>
        <source>%1 is not HOST:PORT with a numeric address (127.0.0.1:9464, [::1]:9464)</source>
        <translation>%1 不是数字地址的 HOST:PORT（127.0.0.1:9464、[::1]:9464）</translation>
    </message>
    <message>
        <source>%1 is not an InfluxDB write URL (http://HOST:8086/write?db=NAME, or http://HOST:8086/api/v2/write?org=ORG&amp;bucket=BUCKET)</source>
        <translation>%1 不是 InfluxDB 的写入地址（http://HOST:8086/write?db=NAME，或 http://HOST:8086/api/v2/write?org=ORG&amp;bucket=BUCKET）</translation>
    </message>
    <message>
        <source>%1 is neither hourly nor daily</source>
        <translation>%1 既不是 hourly 也不是 daily</translation>
    </message>
    <message>
        <source>no value</source>
        <translation>没有值</translation>
    </message>
    <message>
        <source>a station is a whole number from 1 to %1</source>
        <translation>站号是 1 至 %1 之间的整数</translation>
    </message>
    <message>
        <source>station %1 is named twice</source>
        <translation>站号 %1 命名了两次</translation>
    </message>
    <message>
        <source>a name is 1 to %1 printable characters</source>
        <translation>名称为 1 至 %1 个可打印字符</translation>
    </message>
    <message>
        <source>[line] has no port</source>
        <translation>[line] 中没有 port</translation>
    </message>
    <message>
        <source>[outputs]: rotate needs a csv file</source>
        <translation>[outputs]：rotate 需要 csv 文件</translation>
    </message>
    <message>
        <source>[outputs]: mqtt-user, mqtt-password-file and mqtt-queue need mqtt</source>
        <translation>[outputs]：mqtt-user、mqtt-password-file 和 mqtt-queue 需要 mqtt</translation>
    </message>
    <message>
        <source>[outputs]: influx-token-file needs influx</source>
        <translation>[outputs]：influx-token-file 需要 influx</translation>
    </message>
    <message>
        <source>[outputs]: csv must name a file: a service has no terminal to write to</source>
        <translation>[outputs]：csv 必须是一个文件：服务没有可写的终端</translation>
    </message>
    <message>
        <source>%1 is not a section: [line], [stations] or [outputs]</source>
        <translation>%1 不是一个节：[line]、[stations] 或 [outputs]</translation>
    </message>
    <message>
        <source>not KEY = VALUE</source>
        <translation>不是 KEY = VALUE</translation>
    </message>
    <message>
        <source>comes before any section</source>
        <translation>出现在任何节之前</translation>
    </message>
    <message>
        <source>not a key of [%1] (keys: %2)</source>
        <translation>不是 [%1] 的键（键：%2）</translation>
    </message>
    <message>
        <source>given twice</source>
        <translation>给出了两次</translation>
    </message>
    <message>
        <source>%1: not a regular file</source>
        <translation>%1：不是普通文件</translation>
    </message>
    <message>
        <source>%1: larger than %2 bytes: not a configuration file</source>
        <translation>%1：大于 %2 字节：不是配置文件</translation>
    </message>
    <message>
        <source>metrics: cannot listen on %1: %2</source>
        <translation>metrics：无法在 %1 上监听：%2</translation>
    </message>
    <message>
        <source>cannot read mqtt-password-file %1: %2</source>
        <translation>无法读取 mqtt-password-file %1：%2</translation>
    </message>
    <message>
        <source>mqtt-password-file %1 is longer than %2 bytes: it holds the password on its first line</source>
        <translation>mqtt-password-file %1 超过 %2 字节：它的第一行是密码</translation>
    </message>
    <message>
        <source>%1 read again</source>
        <translation>已重新读取 %1</translation>
    </message>
    <message>
        <source>%1 did not open: %2</source>
        <translation>%1 未能打开：%2</translation>
    </message>
    <message>
        <source>polling %1 at %2 baud, stations %3</source>
        <translation>以 %2 波特率查询 %1，站号 %3</translation>
    </message>
    <message>
        <source>the line went away: %1</source>
        <translation>总线已断开：%1</translation>
    </message>
    <message>
        <source>the line is back</source>
        <translation>总线已恢复</translation>
    </message>
    <message>
        <source>%1; the line goes on as it was</source>
        <translation>%1；总线按原样继续运行</translation>
    </message>
    <message>
        <source>usage: rx4418k serve CONFIG</source>
        <translation>用法：rx4418k serve CONFIG</translation>
    </message>
    <message>
        <source>--format influx cannot carry this port&apos;s name: %1</source>
        <translation>--format influx 无法携带此端口的名称：%1</translation>
    </message>
    <message>
        <source>it holds a line break</source>
        <translation>名称中含有换行符</translation>
    </message>
    <message>
        <source>it ends in a backslash</source>
        <translation>名称以反斜杠结尾</translation>
    </message>
    <message>
        <source>--mqtt: the port must be 1 to 65535: %1</source>
        <translation>--mqtt：端口必须为 1 至 65535：%1</translation>
    </message>
    <message>
        <source>--mqtt takes %1</source>
        <translation>--mqtt 的格式为 %1</translation>
    </message>
    <message>
        <source>--mqtt: a topic prefix cannot hold %1: %2</source>
        <translation>--mqtt：主题前缀不能含有%1：%2</translation>
    </message>
    <message>
        <source>--mqtt needs a topic prefix: %1</source>
        <translation>--mqtt 需要主题前缀：%1</translation>
    </message>
    <message>
        <source>the watch ended before the reply came</source>
        <translation>回复到达前 watch 已结束</translation>
    </message>
    <message>
        <source>a NUL character (%00)</source>
        <translation> NUL 字符（%00）</translation>
    </message>
    <message>
        <source>the wildcards # and +</source>
        <translation>通配符 # 和 +</translation>
    </message>
    <message>
        <source>anything but UTF-8 text without control characters</source>
        <translation>不含控制字符的 UTF-8 文本以外的内容</translation>
    </message>
    <message>
        <source>more than 65535 bytes</source>
        <translation>超过 65535 字节</translation>
    </message>
    <message>
        <source>mqtt://HOST[:PORT]/TOPIC-PREFIX</source>
        <translation>mqtt://主机[:端口]/主题前缀</translation>
    </message>
    <message>
        <source>a query (?…)</source>
        <translation>查询部分（?…）</translation>
    </message>
    <message>
        <source>cannot read influx-token-file %1: %2</source>
        <translation>无法读取 influx-token-file %1：%2</translation>
    </message>
    <message>
        <source>influx-token-file %1 does not hold a token on its first line</source>
        <translation>influx-token-file %1 的第一行没有令牌</translation>
    </message>
    <message>
        <source>influx: %1 refused %2 lines (HTTP %3): %4; not sent again</source>
        <translation>influx：%1 拒收 %2 行（HTTP %3）：%4；不再重发</translation>
    </message>
    <message>
        <source>influx: delivered %1, dropped %2, %3 undelivered at the end</source>
        <translation>influx：已送达 %1，丢弃 %2，结束时 %3 条未送达</translation>
    </message>
    <message>
        <source>bad baud rate &apos;%1&apos;: one of %2</source>
        <translation>无效的波特率 &apos;%1&apos;：应为 %2 之一</translation>
    </message>
    <message>
        <source>%1 takes a number written with a decimal point, not a comma: %2</source>
        <translation>%1 应为用小数点（不是逗号）书写的数，%2</translation>
    </message>
    <message>
        <source>%1 takes a number written with a decimal point, not a comma: -%2 to %2 with --force</source>
        <translation>%1 应为用小数点（不是逗号）书写的数，使用 --force 时为 -%2 至 %2</translation>
    </message>
    <message>
        <source>Baud rate: 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600 or 115200 (default: as saved).</source>
        <translation>波特率：1200、2400、4800、9600、14400、19200、38400、57600 或 115200（默认：已保存的）。</translation>
    </message>
    <message>
        <source>usage: rx4418k [options] read [--all]</source>
        <translation>用法：rx4418k [选项] read [--all]</translation>
    </message>
    <message>
        <source>usage: rx4418k [options] get NAME, NAME one of %1</source>
        <translation>用法：rx4418k [选项] get 名称，名称为 %1 之一</translation>
    </message>
    <message>
        <source>usage: rx4418k [options] set NAME VALUE, NAME one of %1</source>
        <translation>用法：rx4418k [选项] set 名称 值，名称为 %1 之一</translation>
    </message>
    <message>
        <source>usage: rx4418k [options] address [--set NEW]</source>
        <translation>用法：rx4418k [选项] address [--set 新地址]</translation>
    </message>
    <message>
        <source>usage: rx4418k [options] watch [--period MS] [--count N]</source>
        <translation>用法：rx4418k [选项] watch [--period 毫秒] [--count 次数]</translation>
    </message>
    <message>
        <source>usage: rx4418k [options] scan [--bauds LIST] [--stations FIRST-LAST]</source>
        <translation>用法：rx4418k [选项] scan [--bauds 列表] [--stations 起-止]</translation>
    </message>
    <message>
        <source>unknown parameter &apos;%1&apos;: one of %2</source>
        <translation>未知的参数 &apos;%1&apos;：应为 %2 之一</translation>
    </message>
    <message>
        <source>bad --bauds (each one of %1) or --stations (1-247)</source>
        <translation>无效的 --bauds（每个应为 %1 之一）或 --stations（1-247）</translation>
    </message>
    <message>
        <source>check the station (--station) and the baud rate (--baud); rx4418k scan finds the sensors on a line and their rates</source>
        <translation>请检查站号（--station）和波特率（--baud）；rx4418k scan 可找出线路上的传感器及其波特率</translation>
    </message>
    <message numerus="yes">
        <source>period %1 ms stretched %n time(s)</source>
        <translation>
            <numerusform>周期 %1 ms 被拉长 %n 次</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>: a round of %n station(s) took up to %1 ms
</source>
        <translation>
            <numerusform>：一轮 %n 个站号最长用时 %1 ms
</numerusform>
        </translation>
    </message>
    <message>
        <source>two sensors may share station %1 (%2)</source>
        <translation>站号 %1 可能有两个传感器（%2）</translation>
    </message>
    <message>
        <source>missing (%1)</source>
        <translation>缺少（%1）</translation>
    </message>
    <message>
        <source>answers, not expected</source>
        <translation>有应答，但不在列表中</translation>
    </message>
    <message>
        <source>check: %1 of %2 stations answer; %3 missing, %4 doubled, %5 not expected</source>
        <translation>check：%2 个站号中 %1 个应答；缺少 %3，重复 %4，列表外 %5</translation>
    </message>
    <message>
        <source>usage: rx4418k [options] check --stations LIST</source>
        <translation>用法：rx4418k [选项] check --stations 列表</translation>
    </message>
    <message>
        <source>check needs --stations: the stations the line should have, such as 1-21</source>
        <translation>check 需要 --stations：总线上应有的站号，例如 1-21</translation>
    </message>
    <message>
        <source>station %1 already answers on the line: passed over</source>
        <translation>站号 %1 在总线上已有应答：跳过</translation>
    </message>
    <message>
        <source>the change to %1 failed (%2)%3</source>
        <translation>改为 %1 失败（%2）%3</translation>
    </message>
    <message>
        <source>: station %1 answers now; check it before going on</source>
        <translation>：站号 %1 现在有应答；请先检查再继续</translation>
    </message>
    <message>
        <source>; nothing was numbered</source>
        <translation>；没有编号</translation>
    </message>
    <message>
        <source>the check after the change to %1 failed: the sensor now answers at %2</source>
        <translation>改为 %1 后的核对失败：传感器现在在 %2 应答</translation>
    </message>
    <message>
        <source>no address</source>
        <translation>无地址</translation>
    </message>
    <message>
        <source>waiting for a sensor at station %1…</source>
        <translation>等待站号 %1 上的传感器…</translation>
    </message>
    <message>
        <source>waiting for a sensor (the address read, twice a second)…</source>
        <translation>等待传感器（读地址，每秒两次）…</translation>
    </message>
    <message>
        <source>the sensor that answers is at %1, a number of the list: connect a new sensor alone</source>
        <translation>应答的传感器在 %1，是列表中的编号：请单独接入一个新传感器</translation>
    </message>
    <message>
        <source>two sensors answer at once: connect one at a time; nothing is changed</source>
        <translation>两个传感器同时应答：请一次只接一个；未作任何修改</translation>
    </message>
    <message>
        <source>unplug it; the next one then</source>
        <translation>请拔下它；然后接下一个</translation>
    </message>
    <message>
        <source>connect the next sensor alone and press Enter</source>
        <translation>单独接入下一个传感器后按回车</translation>
    </message>
    <message>
        <source>numbered %1 of %2: %3</source>
        <translation>已编号 %1 个（共 %2 个）：%3</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>commission: the station new sensors arrive with (default: found by the address read).</source>
        <translation>commission：新传感器出厂时的站号（默认：通过读地址找到）。</translation>
    </message>
    <message>
        <source>commission: the next sensor as soon as this one is unplugged, without Enter.</source>
        <translation>commission：这个传感器拔下后即处理下一个，无需回车。</translation>
    </message>
    <message>
        <source>usage: rx4418k [options] commission --stations LIST [--from N] [--auto]</source>
        <translation>用法：rx4418k [选项] commission --stations 列表 [--from N] [--auto]</translation>
    </message>
    <message>
        <source>commission needs --stations: the numbers to give, in order, such as 2-21</source>
        <translation>commission 需要 --stations：要依次分配的编号，例如 2-21</translation>
    </message>
    <message>
        <source>commission gives the numbers 1 to %1, as the address change takes them</source>
        <translation>commission 只分配 1 至 %1 的编号，与地址修改的范围相同</translation>
    </message>
    <message>
        <source>--from is a station, 1 to %1</source>
        <translation>--from 是一个站号，1 至 %1</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 至 %2</translation>
    </message>
    <message>
        <source>bad gateway address &apos;%1&apos;: mbtcp://HOST[:PORT][/UNIT], PORT 1 to 65535, UNIT 0 to 255</source>
        <translation>网关地址 “%1” 无效：应为 mbtcp://主机[:端口][/单元号]，端口 1 至 65535，单元号 0 至 255</translation>
    </message>
    <message>
        <source>COMn, a device path, tcp://HOST:PORT for a gateway (RTU over TCP) or mbtcp://HOST[:PORT][/UNIT] for a Modbus TCP gateway (default: as saved by the window).</source>
        <translation>COMn、设备路径、网关的 tcp://主机:端口（RTU over TCP）或 Modbus TCP 网关的 mbtcp://主机[:端口][/单元号]（默认：窗口保存的端口）。</translation>
    </message>
    <message>
        <source>check the station (--station, the unit id the gateway passes on), the gateway&apos;s own serial settings (rate, parity) and its wait for a station against --timeout; rx4418k scan finds the stations behind the gateway</source>
        <translation>请检查站号（--station，即网关转发的单元号）、网关自身的串口设置（波特率、校验）及其等待站点回复的时间与 --timeout；rx4418k scan 可找出网关后的站点</translation>
    </message>
    <message>
        <source>--in-flight goes with a Modbus TCP gateway&apos;s port, %1</source>
        <translation>--in-flight 只用于 Modbus TCP 网关的端口，%1</translation>
    </message>
    <message>
        <source>--in-flight must be a whole number, 1 to %1</source>
        <translation>--in-flight 应为整数，1 至 %1</translation>
    </message>
    <message>
        <source>the port sends every request to unit %1: give it without /%1 to reach several stations</source>
        <translation>端口把每个请求都发给单元号 %1：要访问多个设备地址，请去掉端口中的 /%1</translation>
    </message>
    <message>
        <source>The RX4418K illuminance sensor from the command line.

Commands:
  ports                 what COM1 to COM16 stand for
  read [--all]          the illuminance in lux; --all: the six registers by name;
                        --stations 1,5,7: of each station, one line each
  get NAME              a parameter: scale, offset, da4, da20, range
  set NAME VALUE        write a parameter, then read it back; the ranges are
                        scale 0.2 to 6.0, offset 1 to 1000, da4 650 to 800,
                        da20 3000 to 4095, range 500 to 65535 (--force: any value)
  address [--set NEW]   the address read; --set: change the address of --station
  watch [--period MS] [--count N] [--csv FILE|-] [--stations 1,5,7-9]
                        poll, one line each: time, lux, outcome (with --stations:
                        time, station, lux, outcome); Ctrl-C ends; the summary of
                        each station on standard error; --format influx,
                        --mqtt URL, --csv FILE --rotate hourly|daily
  scan [--bauds 4800,9600,14400,19200] [--stations 1-247]
                        find sensors: baud, station, lux of each; a probe waits
                        100 ms for its reply (--timeout MS: longer; through
                        mbtcp:// the whole reply time)
  check --stations 1-21 every station answers, none is answered by two sensors,
                        and which others answer; status 1 when one is missing
                        or doubled
  commission --stations 2-21 [--from N] [--auto]
                        number new sensors one by one: each connected alone gets
                        the next number, is checked there and journaled
  journal               every parameter write and address change, newest first
  serve CONFIG          poll the line of a configuration file as a service, with
                        its outputs (CSV, MQTT, Prometheus /metrics); see man rx4418k</source>
        <translation>在命令行上使用 RX4418K 光照度传感器。

命令：
  ports                 COM1 至 COM16 各对应什么
  read [--all]          光照度（lux）；--all：按名称列出六个寄存器；
                        --stations 1,5,7：每个站号一行
  get NAME              一个参数：scale、offset、da4、da20、range
  set NAME VALUE        写入一个参数后读回；范围为
                        scale 0.2 至 6.0，offset 1 至 1000，da4 650 至 800，
                        da20 3000 至 4095，range 500 至 65535（--force：任意值）
  address [--set NEW]   读地址；--set：修改 --station 的地址
  watch [--period MS] [--count N] [--csv FILE|-] [--stations 1,5,7-9]
                        循环查询，每次一行：时间、lux、结果（带 --stations 时：
                        时间、站号、lux、结果）；Ctrl-C 结束；各站号的汇总
                        写到标准错误；--format influx、
                        --mqtt URL、--csv FILE --rotate hourly|daily
  scan [--bauds 4800,9600,14400,19200] [--stations 1-247]
                        查找传感器：各自的波特率、站号、lux；每次探测
                        等待回复 100 ms（--timeout MS：更长；经 mbtcp:// 时
                        等待完整的回复时间）
  check --stations 1-21 每个站号都有应答、没有两个传感器共用一个站号，
                        以及还有哪些站号应答；缺少或重复时状态为 1
  commission --stations 2-21 [--from N] [--auto]
                        逐个为新传感器编号：每个单独接入的传感器得到下一个
                        编号，在新编号上核对并记入修改记录
  journal               每次参数写入与地址修改，最新的在前
  serve CONFIG          作为服务按配置文件查询一条总线，带其输出
                        （CSV、MQTT、Prometheus /metrics）；见 man rx4418k</translation>
    </message>
    <message>
        <source>The reply time: how long a request waits for its whole reply, 10 to 60000 ms (default 1000; scan: 100 a probe, but through mbtcp:// 1000).</source>
        <translation>回复时间：每个请求等待完整回复的时长，10 至 60000 ms（默认 1000；scan：每次探测 100，经 mbtcp:// 时为 1000）。</translation>
    </message>
    <message>
        <source>watch, read and scan through mbtcp://: requests to different stations (--stations, scan&apos;s) sent at once, 1 to 16 (default 1). Only for a gateway known to queue them: many take one at a time and drop or refuse the others; one serial line behind it gains little from more than a few.</source>
        <translation>watch、read、scan 经 mbtcp:// 时：同时发出的、发往不同设备地址（--stations 或 scan 的站点）的请求数，1 至 16（默认 1）。仅用于确知会排队请求的网关：许多网关一次只接收一个请求，其余的会被丢弃或拒绝；网关后面只有一条串行线，超过几个便少有增益。</translation>
    </message>
</context>
<context>
    <name>language</name>
    <message>
        <source>unknown language &apos;%1&apos; (one of: %2)</source>
        <translation>未知的语言 &apos;%1&apos;（可选：%2）</translation>
    </message>
</context>
</TS>
