-- Wireshark dissector for Zarvex Interface's drive recordings, as
-- zxrec-pcapng writes them: link type USER0, one packet per event, its first
-- byte the event's kind (0 rx, 1 tx, 2 open, 3 close), the event's bytes after
-- it. Load it with `wireshark -X lua_script:zarvex.lua drive.pcapng`, or copy
-- it into Wireshark's personal plugins folder.

local zarvex = Proto("zarvex", "Zarvex adapter link")

local kinds = { [0] = "rx (adapter to program)", [1] = "tx (program to adapter)", [2] = "open", [3] = "close" }
local types = {
  [0xA0] = "touch", [0xA1] = "button", [0xA3] = "report A3", [0xA4] = "report A4", [0xA8] = "report A8",
  [0xA9] = "report A9", [0xAA] = "report AA", [0xAF] = "version",
}
local requests = { [0xF0] = "beep", [0xF5] = "status", [0xFA] = "mode" }
-- The head unit's buttons by group and code.
local buttons = {
  [0x8402] = "MAP", [0x8404] = "DEST", [0x8401] = "MENU", [0x8001] = "MAINT", [0x8008] = "CALENDAR",
  [0x8040] = "LANGUAGE", [0x4094] = "Track >", [0x4095] = "< Track", [0x4098] = "Seek >>", [0x4099] = "<< Seek",
}
-- The changer the adapter emulates: the mode character of a version report,
-- and the number of a mode request.
local mode_chars = { [0x43] = "CD CH", [0x62] = "CD DISC", [0x63] = "CD CH1", [0x64] = "MD DISC", [0x65] = "MD CH" }
local mode_numbers = { [1] = "CD CH", [2] = "CD DISC", [3] = "CD CH1", [4] = "MD DISC", [5] = "MD CH" }

local f = {
  event = ProtoField.uint8("zarvex.event", "Event", base.DEC, kinds),
  type = ProtoField.uint8("zarvex.type", "Type", base.HEX, types),
  request = ProtoField.uint8("zarvex.request", "Request", base.HEX, requests),
  checksum = ProtoField.uint8("zarvex.checksum", "Checksum", base.HEX),
  checksum_good = ProtoField.bool("zarvex.checksum.good", "Checksum good"),
  button = ProtoField.uint16("zarvex.button", "Button", base.HEX, buttons),
  button_group = ProtoField.uint8("zarvex.button.group", "Group", base.HEX),
  button_code = ProtoField.uint8("zarvex.button.code", "Code", base.HEX),
  touch_x = ProtoField.uint8("zarvex.touch.x", "Touch x", base.DEC),
  touch_y = ProtoField.uint8("zarvex.touch.y", "Touch y", base.DEC),
  touch_release = ProtoField.bool("zarvex.touch.release", "Release"),
  major = ProtoField.uint8("zarvex.version.major", "Major version", base.DEC),
  minor = ProtoField.uint8("zarvex.version.minor", "Minor version", base.DEC),
  mode_char = ProtoField.uint8("zarvex.version.mode", "Mode", base.HEX, mode_chars),
  beep = ProtoField.uint8("zarvex.beep", "Beep code", base.HEX),
  status = ProtoField.uint8("zarvex.status", "Status argument", base.HEX),
  mode = ProtoField.uint8("zarvex.mode", "Mode requested", base.DEC, mode_numbers),
  report = ProtoField.bytes("zarvex.report", "Report bytes", base.SPACE),
  reason = ProtoField.string("zarvex.reason", "Reason"),
  extra = ProtoField.bytes("zarvex.extra", "Other bytes", base.SPACE),
}
zarvex.fields = f

local function checksum(tree, buf, first)
  -- The body's last byte makes the 8-bit sum of the body 0.
  local n = buf:len()
  local sum = 0
  for i = first, n - 1 do sum = (sum + buf(i, 1):uint()) % 256 end
  tree:add(f.checksum, buf(n - 1, 1))
  tree:add(f.checksum_good, buf(n - 1, 1), sum == 0)
  return sum == 0
end

local function rx(buf, pinfo, tree)
  local n = buf:len()
  if n < 2 then
    pinfo.cols.info = n == 1 and "rx: empty body" or "rx"
    return
  end
  local t = buf(1, 1):uint()
  tree:add(f.type, buf(1, 1))
  local good = checksum(tree, buf, 1)
  local data = n - 3  -- bytes between the type and the checksum
  local function byte(i) return i <= data and buf(1 + i, 1):uint() or 0 end
  local info
  if t == 0xA0 and data >= 2 then
    tree:add(f.touch_x, buf(2, 1))
    tree:add(f.touch_y, buf(3, 1))
    local release = byte(1) == 0 and byte(2) == 0
    tree:add(f.touch_release, buf(2, 2), release)
    info = release and "touch release" or string.format("touch %d,%d", byte(1), byte(2))
  elseif t == 0xA1 and data >= 2 then
    local key = byte(1) * 256 + byte(2)
    tree:add(f.button, buf(2, 2))
    tree:add(f.button_group, buf(2, 1))
    tree:add(f.button_code, buf(3, 1))
    info = "button " .. (buttons[key] or string.format("%02X %02X (unknown)", byte(1), byte(2)))
  elseif t == 0xAF and data >= 3 then
    tree:add(f.major, buf(2, 1))
    tree:add(f.minor, buf(3, 1))
    tree:add(f.mode_char, buf(4, 1))
    info = string.format("version %d.%d, mode %s", byte(1), byte(2), mode_chars[byte(3)] or string.format("0x%02X", byte(3)))
  elseif (t == 0xA3 or t == 0xA4 or t == 0xA8 or t == 0xA9 or t == 0xAA) and data >= 1 then
    tree:add(f.report, buf(2, data))
    info = types[t] .. ": " .. tostring(buf(2, data):bytes())
  else
    if data > 0 then tree:add(f.extra, buf(2, data)) end
    info = types[t] and (types[t] .. " (short)") or string.format("type %02X", t)
  end
  if not good then info = info .. " [bad checksum]" end
  pinfo.cols.info = "rx " .. info
end

local function tx(buf, pinfo, tree)
  local n = buf:len()
  if n < 2 then
    pinfo.cols.info = "tx"
    return
  end
  local code = buf(1, 1):uint()
  tree:add(f.request, buf(1, 1))
  local arg = n >= 3 and buf(2, 1):uint() or nil
  local info = requests[code] and (requests[code] .. " request") or string.format("request %02X", code)
  if arg then
    if code == 0xF0 then
      tree:add(f.beep, buf(2, 1))
      info = string.format("beep %d", arg)
    elseif code == 0xF5 then
      tree:add(f.status, buf(2, 1))
      info = "status request"
    elseif code == 0xFA then
      tree:add(f.mode, buf(2, 1))
      info = "mode " .. (mode_numbers[arg] or tostring(arg))
    end
  end
  if n > 3 then tree:add(f.extra, buf(3, n - 3)) end
  pinfo.cols.info = "tx " .. info
end

function zarvex.dissector(buf, pinfo, root)
  if buf:len() < 1 then return 0 end
  pinfo.cols.protocol = "ZARVEX"
  local tree = root:add(zarvex, buf())
  local kind = buf(0, 1):uint()
  tree:add(f.event, buf(0, 1))
  if kind == 0 then
    rx(buf, pinfo, tree)
  elseif kind == 1 then
    tx(buf, pinfo, tree)
  elseif kind == 2 then
    pinfo.cols.info = "adapter opened"
  elseif kind == 3 then
    local reason = buf:len() > 1 and buf(1):string() or ""
    if buf:len() > 1 then tree:add(f.reason, buf(1)) end
    pinfo.cols.info = "adapter closed" .. (reason ~= "" and (": " .. reason) or "")
  else
    pinfo.cols.info = string.format("event %d", kind)
  end
  return buf:len()
end

DissectorTable.get("wtap_encap"):add(wtap_encaps.USER0, zarvex)
