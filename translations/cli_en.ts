<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>cli</name>
    <message numerus="yes">
        <source>period %1 ms stretched %n time(s)</source>
        <translation>
            <numerusform>period %1 ms stretched %n time</numerusform>
            <numerusform>period %1 ms stretched %n times</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>: a round of %n station(s) took up to %1 ms
</source>
        <translation>
            <numerusform>: a round of %n station took up to %1 ms
</numerusform>
            <numerusform>: a round of %n stations took up to %1 ms
</numerusform>
        </translation>
    </message>
</context>
</TS>
