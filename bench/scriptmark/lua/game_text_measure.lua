-- Texts measured with a font's table of character widths: the widest line, and the height of the text
-- wrapped at words to a width, as a game without a text library measures them.
local n = tonumber(arg[1])
local widths = {}
for c = 0, 255 do widths[c] = 4 + c % 5 end
local lineHeight = 13
local texts = {}
for i = 0, 49 do
  local t = ""
  for k = 0, i % 7 do t = t .. "lorem ipsum dolor " end
  texts[i] = t .. i
end

local function width(t)
  local widest, w = 0, 0
  for i = 1, #t do
    local c = t:byte(i)
    if c == 10 or c == 13 then
      if w > widest then widest = w end
      w = 0
    else
      w = w + widths[c]
    end
  end
  if w > widest then widest = w end
  return widest
end

local function wrappedHeight(t, limit)
  local lines, w, space = 1, 0, widths[32]
  for word in t:gmatch("[^ ]+") do
    local ww = width(word)
    if w > 0 and w + space + ww > limit then
      lines = lines + 1
      w = ww
    elseif w > 0 then
      w = w + space + ww
    else
      w = ww
    end
  end
  return lines * lineHeight
end

local c0 = os.clock()
local s = 0
for i = 0, n - 1 do
  local t = texts[i % 50]
  s = s + width(t) + wrappedHeight(t, 120)
end
print("result=" .. (os.clock() - c0))
