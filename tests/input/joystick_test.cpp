// Joystick ports: key sets, the $FF08 latch with keys and ports combined,
// and the game port's calibration and reading on the simulated port.
#include "input/game_port_sim.h"
#include "input_fixture.h"

namespace {

// Counts the game-port reads a routine makes.
class CountingHost : public HeadlessHost {
public:
    uint8_t game_port_read() override {
        ++reads;
        return HeadlessHost::game_port_read();
    }
    bool game_port_changed() override {
        bool c = changed;
        changed = false;
        return c;
    }
    int reads = 0;
    bool changed = false;
};

class JoystickTest : public InputTest {
protected:
    CountingHost host;
    SimulatedGamePort& port() { return host.game_port(); }
    const GamePortCalibration& cal() { return m().joysticks.calibration; }
};

}  // namespace

TEST_F(JoystickTest, Ff08CombinesTheSelectedRowsWithTheSelectedPorts) {
    m().joysticks.port[0] = 0xFE;  // port 1: up
    m().joysticks.port[1] = 0x7D;  // port 2: down and fire
    send({0x11});                  // W: row 1, column 1
    send({0x03});                  // 2: row 7, column 3
    struct Case {
        uint8_t fd30, written, expected;
    };
    const Case cases[] = {
        {0xFF, 0xFF, 0xFF},           // nothing selected
        {0xFD, 0xFF, 0xFD},           // row 1
        {0x7F, 0xFF, 0xF7},           // row 7
        {0x7D, 0xFF, 0xF5},           // rows 1 and 7
        {0xFF, 0xFB, 0xFE},           // bit 2 low: port 1
        {0xFF, 0xFD, 0x7D},           // bit 1 low: port 2
        {0xFF, 0xF9, 0x7C},           // both bits low: both ports
        {0xFD, 0xFB, 0xFC},           // row 1 and port 1
        {0x7D, 0xF9, 0x74},           // everything
    };
    for (const Case& c : cases) {
        write_byte(m(), 0xFD30, c.fd30);
        EXPECT_EQ(compute_ff08(m(), c.written), c.expected)
            << std::hex << "fd30 " << int(c.fd30) << " value " << int(c.written);
    }
    // Through the TED register: the latch is taken at the write and read back.
    write_byte(m(), 0xFD30, 0xFD);
    write_byte(m(), 0xFF08, 0xFB);
    send({0x91});  // W released after the write: the latch keeps its value
    EXPECT_EQ(read_byte(m(), 0xFF08), 0xFC);
}

TEST_F(JoystickTest, Keys1ConsumesItsKeysAndNoneLetsThemType) {
    joystick_set_modes(m(), kJoyKeys1, kJoyNone);
    send({0x12});  // E
    EXPECT_EQ(m().joysticks.port[0], 0xFF & ~kJoyUp);
    EXPECT_EQ(pressed(), "");
    send({0x2D, 0x1F, 0x20, 0x35});  // X S D /
    EXPECT_EQ(m().joysticks.port[0], 0xB0);
    send({0x92, 0xAD, 0x9F, 0xA0, 0xB5});
    EXPECT_EQ(m().joysticks.port[0], 0xFF);
    EXPECT_EQ(m().joysticks.port[1], 0xFF);

    joystick_set_modes(m(), kJoyNone, kJoyNone);
    send({0x12});
    EXPECT_EQ(pressed(), "1,6");
    EXPECT_EQ(m().joysticks.port[0], 0xFF);
}

TEST_F(JoystickTest, FireMovesToTheFireBitOfThePortItFeeds) {
    joystick_set_modes(m(), kJoyNone, kJoyKeys1);
    send({0x35});  // "/" on port 2
    EXPECT_EQ(m().joysticks.port[1], 0xFF & ~kJoyFire2);
    joystick_set_modes(m(), kJoyKeys2, kJoyNone);
    send({0x36});  // Right Shift on port 1
    EXPECT_EQ(m().joysticks.port[0], 0xFF & ~kJoyFire1);
    EXPECT_EQ(pressed(), "") << "Right Shift reached the matrix";
}

TEST_F(JoystickTest, BothPortsOnKeys2MoveOnlyPortOne) {
    joystick_set_modes(m(), kJoyKeys2, kJoyKeys2);
    send({0xE0, 0x48});  // grey Up
    send({0x4B});        // keypad Left
    EXPECT_EQ(m().joysticks.port[0], 0xFF & ~(kJoyUp | kJoyLeft));
    EXPECT_EQ(m().joysticks.port[1], 0xFF);
    EXPECT_EQ(pressed(), "");
    send({0xE0, 0xC8, 0xCB});
    EXPECT_EQ(m().joysticks.port[0], 0xFF);
}

TEST_F(JoystickTest, ModesComeFromHostConfigAndBadValuesActAsNone) {
    m().host_config = 0x04 << 2 | 0x01 << 5;  // port 1 KEYS2, port 2 NONE
    input_start(m(), host);
    EXPECT_EQ(m().joysticks.mode[0], kJoyKeys2);
    EXPECT_EQ(m().joysticks.mode[1], kJoyNone);
    joystick_set_modes(m(), 7, 5);
    EXPECT_EQ(m().joysticks.mode[0], kJoyNone);
    EXPECT_EQ(m().joysticks.mode[1], kJoyNone);
}

// Calibration, worked by hand from the counting rule: the count starts at
// 4 and grows by one per read; an axis whose bit reads 1 for N reads drops
// on read N + 1; after a read with a drop the count grows by 12 more. The
// thresholds are half and one and a half times the count at the drop.
TEST_F(JoystickTest, CalibrationMeasuresEachAxisAtItsDrop) {
    port().set_axis_reads(kAxisAX, 100);
    port().set_axis_reads(kAxisAY, 300);
    calibrate_game_port(m(), host);
    EXPECT_EQ(cal().present, 0x03);
    // A X drops on read 101: count 4 + 101 = 105.
    EXPECT_EQ(cal().low[kAxisAX], 52);
    EXPECT_EQ(cal().high[kAxisAX], 157);
    // Then count 117; A Y drops on read 301, 200 reads later: count 317.
    EXPECT_EQ(cal().low[kAxisAY], 158);
    EXPECT_EQ(cal().high[kAxisAY], 475);
    // Stick B is missing, so its axes keep the loop going until the count,
    // 4 + reads + 2 x 12, reaches 32768.
    EXPECT_EQ(host.reads, 32768 - 4 - 24);
}

TEST_F(JoystickTest, CalibrationWithoutSticksGivesUpAtTheReadLimit) {
    calibrate_game_port(m(), host);
    EXPECT_EQ(cal().present, 0);
    EXPECT_EQ(host.reads, 32768 - 4);
}

TEST_F(JoystickTest, ReadingTellsLeftCentreAndRightByTheThresholds) {
    // Only A X is connected, so no other drop adds to the count.
    port().set_axis_reads(kAxisAX, 300);
    calibrate_game_port(m(), host);  // drops on read 301: count 305
    ASSERT_EQ(cal().present, 0x01);
    ASSERT_EQ(cal().low[kAxisAX], 152);
    ASSERT_EQ(cal().high[kAxisAX], 457);
    joystick_set_modes(m(), kJoyPort1, kJoyNone);

    // Reading counts from 0 after one read for the buttons, which is the
    // first of the axis' reads: an axis with N reads drops at count N.
    struct Case {
        uint16_t x_reads;
        uint8_t expected;
    };
    const Case cases[] = {
        {1, 0xFF & ~kJoyLeft},
        {152, 0xFF & ~kJoyLeft},  // at the low threshold
        {153, 0xFF},              // centre
        {300, 0xFF},
        {456, 0xFF},
        {457, 0xFF & ~kJoyRight}, // at the high threshold
        {900, 0xFF & ~kJoyRight},
    };
    for (const Case& c : cases) {
        port().set_axis_reads(kAxisAX, c.x_reads);
        read_game_port(m(), host);
        EXPECT_EQ(m().joysticks.port[0], c.expected) << "reads " << c.x_reads;
    }
}

TEST_F(JoystickTest, AStickAtHalfItsCentreCountReadsAsLeftOrUp) {
    port().set_axis(kAxisAX, 0);
    port().set_axis(kAxisAY, 0);
    calibrate_game_port(m(), host);
    joystick_set_modes(m(), kJoyPort1, kJoyNone);
    port().set_axis(kAxisAX, -16384);  // half of the centre count
    port().set_axis(kAxisAY, -16384);
    read_game_port(m(), host);
    EXPECT_EQ(m().joysticks.port[0], 0xFF & ~(kJoyLeft | kJoyUp));
    port().set_axis(kAxisAX, 32767);
    port().set_axis(kAxisAY, 32767);
    read_game_port(m(), host);
    EXPECT_EQ(m().joysticks.port[0], 0xFF & ~(kJoyRight | kJoyDown));
}

TEST_F(JoystickTest, AMissingAxisIsNeverReadAndKeepsItsBits) {
    port().set_axis_reads(kAxisAX, 300);
    port().set_axis_reads(kAxisAY, 300);
    calibrate_game_port(m(), host);
    ASSERT_EQ(cal().present, 0x03);
    // Stick B appears after the calibration, pushed hard left and up.
    port().set_axis_reads(kAxisBX, 0);
    port().set_axis_reads(kAxisBY, 0);
    joystick_set_modes(m(), kJoyPort1, kJoyPort2);
    host.reads = 0;
    read_game_port(m(), host);
    EXPECT_EQ(m().joysticks.port[1], 0xFF);
    // Reads stop when A's axes drop on read 301 (the button read included).
    EXPECT_EQ(host.reads, 301);

    // A new calibration (as after plugging in) finds it.
    host.changed = true;
    joysticks_frame_end(m(), host);
    EXPECT_EQ(cal().present, 0x0F);
    joysticks_frame_end(m(), host);
    EXPECT_EQ(m().joysticks.port[1], 0xFF & ~(kJoyLeft | kJoyUp));
}

TEST_F(JoystickTest, GamePortModesRouteSticksAndMoveFire) {
    for (int axis = 0; axis < kGameAxes; ++axis) port().set_axis_reads(axis, 300);
    calibrate_game_port(m(), host);
    port().set_axis_reads(kAxisAX, 0);    // A left
    port().set_axis_reads(kAxisBY, 900);  // B down
    port().buttons = 0x01 | 0x08;         // A button 1, B button 2
    struct Case {
        uint8_t mode1, mode2, port1, port2;
    };
    const Case cases[] = {
        {kJoyPort1, kJoyPort2, 0xBB, 0x7D},
        {kJoyPort2, kJoyPort1, 0xBD, 0x7B},  // fire moved 7 -> 6 and 6 -> 7
        {kJoyPort1, kJoyPort1, 0xBB, 0x7B},
        {kJoyPort2, kJoyNone, 0xBD, 0xFF},
    };
    for (const Case& c : cases) {
        m().joysticks.port[0] = m().joysticks.port[1] = 0xFF;
        joystick_set_modes(m(), c.mode1, c.mode2);
        joysticks_frame_end(m(), host);
        EXPECT_EQ(m().joysticks.port[0], c.port1) << int(c.mode1) << "/" << int(c.mode2);
        EXPECT_EQ(m().joysticks.port[1], c.port2) << int(c.mode1) << "/" << int(c.mode2);
    }
}

TEST_F(JoystickTest, KeyModesDoNotTouchTheGamePort) {
    port().set_axis_reads(kAxisAX, 300);
    joystick_set_modes(m(), kJoyKeys1, kJoyNone);
    host.reads = 0;
    joysticks_frame_end(m(), host);
    EXPECT_EQ(host.reads, 0);
}
