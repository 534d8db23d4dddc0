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
        <source>bad baud rate &apos;%1&apos;: %2 to %3</source>
        <translation>无效的波特率 &apos;%1&apos;：应为 %2 至 %3</translation>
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
        <source>Baud rate, 1200 to 115200 (default: as saved).</source>
        <translation>波特率，1200 至 115200（默认：已保存的）。</translation>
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
        <source>The reply time: how long a request waits for its whole reply, 10 to 60000 ms (default 1000; scan: 100 a probe).</source>
        <translation>回复时间：每个请求等待完整回复的时长，10 至 60000 ms（默认 1000；scan：每次探测 100）。</translation>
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
        <source>watch: stop after N polls.</source>
        <translation>watch：查询 N 次后停止。</translation>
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
        <source>scan: the stations to probe, as N or FIRST-LAST.</source>
        <translation>scan：要探测的站号，N 或 起始-结束。</translation>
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
        <source>%1 takes %2 argument(s)</source>
        <translation>%1 需要 %2 个参数</translation>
    </message>
    <message>
        <source>unknown parameter &apos;%1&apos;</source>
        <translation>未知的参数 &apos;%1&apos;</translation>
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
        <source>bad --bauds (1200 to 115200 each) or --stations (1-247)</source>
        <translation>无效的 --bauds（每个 1200 至 115200）或 --stations（1-247）</translation>
    </message>
    <message>
        <source>a named pipe that nobody reads</source>
        <translation>无人读取的命名管道</translation>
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
        <source>rx4418k: %1: %2 damaged row(s) passed over
</source>
        <translation>rx4418k：%1：跳过 %2 行损坏的记录
</translation>
    </message>
    <message>
        <source>The RX4418K illuminance sensor from the command line.

Commands:
  ports                 what COM1 to COM16 stand for
  read [--all]          the illuminance in lux; --all: the six registers by name
  get NAME              a parameter: scale, offset, da4, da20, range
  set NAME VALUE        write a parameter, then read it back; the ranges are
                        scale 0.2 to 6.0, offset 1 to 1000, da4 650 to 800,
                        da20 3000 to 4095, range 500 to 65535 (--force: any value)
  address [--set NEW]   the address read; --set: change the address of --station
  watch [--period MS] [--count N] [--csv FILE|-]
                        poll, one line each: time, lux, outcome; Ctrl-C ends
  scan [--bauds 4800,9600,14400,19200] [--stations 1-247]
                        find sensors: baud, station, lux of each; a probe waits
                        100 ms for its reply (--timeout MS: longer)
  journal               every parameter write and address change, newest first</source>
        <translation>在命令行上使用 RX4418K 光照度传感器。

命令：
  ports                 COM1 至 COM16 各对应什么
  read [--all]          光照度（lux）；--all：按名称列出六个寄存器
  get NAME              一个参数：scale、offset、da4、da20、range
  set NAME VALUE        写入一个参数后读回；范围为
                        scale 0.2 至 6.0，offset 1 至 1000，da4 650 至 800，
                        da20 3000 至 4095，range 500 至 65535（--force：任意值）
  address [--set NEW]   读地址；--set：修改 --station 的地址
  watch [--period MS] [--count N] [--csv FILE|-]
                        循环查询，每次一行：时间、lux、结果；Ctrl-C 结束
  scan [--bauds 4800,9600,14400,19200] [--stations 1-247]
                        查找传感器：各自的波特率、站号、lux；每次探测
                        等待回复 100 ms（--timeout MS：更长）
  journal               每次参数写入与地址修改，最新的在前</translation>
    </message>
    <message>
        <source>journal takes no argument</source>
        <translation>journal 不带参数</translation>
    </message>
    <message>
        <source>COMn, a device path, or tcp://HOST:PORT for a gateway (default: as saved by the window).</source>
        <translation>COMn、设备路径，或网关的 tcp://主机:端口（默认：窗口保存的端口）。</translation>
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
