// The game's own variables as its compiled code numbers them: the variable slots of every instance (V)
// and the global value slots (G). A slot starts as real 0, so a variable never assigned reads as 0. A new
// variable of the game's code is added to the lists below (its C++ name, then its name in the scripts; a
// name that is a C++ keyword gets a trailing underscore); the slot count follows.
#pragma once
#include <cstdint>

// Only pointers to SValue appear in the declarations below, so this forward declaration is enough
// for them.
struct SValue;

// The position in this list is the slot number: p is 0, p1 is 1, p2 is 2, out is 3. An entry put
// in the middle moves each later entry up by one, while an entry added at the end leaves the
// existing numbers as they are. Names are case-sensitive, so s and S, or u1 and U1, are separate
// slots. Each line but the last needs its closing backslash, and a // comment inside the list
// would swallow the entries after it, since lines are joined before comments are removed.
#define GAME_INSTANCE_VARIABLES(X)                                                                          \
  X(p, "p") X(p1, "p1") X(p2, "p2") X(out, "out") X(o, "o") X(s, "s") X(S, "S") X(w, "w") X(flag, "flag") X(ID, "ID") X(OWNER, "OWNER") X(INP, "INP") X(T, "T") X(time, "time") X(n, "n") X(t, "t") X(m, "m")   \
  X(x1, "x1") X(y1, "y1") X(x2, "x2") X(y2, "y2") X(en, "en") X(completed, "completed") X(fuel, "fuel") X(imx, "imx") X(type, "type") X(load, "load") X(shift, "shift") X(u, "u") X(U, "U") X(B, "B") X(C, "C")  \
  X(des, "des") X(stp, "stp") X(_exel, "_exel") X(_vx, "_vx") X(_vy, "_vy") X(ofx, "ofx") X(ofy, "ofy") X(oww, "oww") X(cx, "cx") X(cy, "cy") X(bu, "bu") X(btns, "btns") X(fuls, "fuls") X(wls, "wls")     \
  X(t1, "t1") X(t2, "t2") X(gx, "gx") X(page, "page") X(str, "str") X(str2, "str2") X(fff, "fff") X(ffff, "ffff") X(ax, "ax") X(ay, "ay") X(d, "d") X(co, "co") X(lvl, "lvl") X(_o, "_o") \
  X(_si, "_si") X(k, "k") X(path, "path") X(cyc, "cyc") X(e, "e") X(i, "i") X(step, "step") X(dh, "dh") \
  X(zh, "zh") X(width, "width") X(u1, "u1") X(u2, "u2") X(U1, "U1") X(U2, "U2") X(set, "set") \
  X(height, "height") X(cols, "cols") X(rows, "rows") X(cells, "cells") X(adjs, "adjs") \
  X(grid_state, "grid_state") X(CELL_P, "CELL_P") X(CELL_X, "CELL_X") X(CELL_Y, "CELL_Y") \
  X(CELL_G, "CELL_G") X(CELL_H, "CELL_H") X(CELL_F, "CELL_F") X(CELL_C, "CELL_C") X(CELL_D, "CELL_D") \
  X(adj_x, "adj_x") X(adj_y, "adj_y") X(adj_c, "adj_c") X(list_open, "list_open") \
  X(list_closed, "list_closed") X(prio_fscore, "prio_fscore") X(list_path, "list_path") \
  X(obj_x, "obj_x") X(obj_y, "obj_y") X(obj_col, "obj_col") X(obj_row, "obj_row") \
  X(obj_cell, "obj_cell") X(mx, "mx") X(my, "my") X(mcol, "mcol") X(mrow, "mrow") X(mcell, "mcell") \
  X(newX, "newX") X(newY, "newY") X(newNum, "newNum") X(newG, "newG") X(newH, "newH") X(newF, "newF") \
  X(newP, "newP") X(newD, "newD") X(a, "a") X(testX, "testX") X(testY, "testY") X(testCol, "testCol") \
  X(testRow, "testRow") X(testNum, "testNum") X(testC, "testC") X(testG, "testG") X(testH, "testH") \
  X(testF, "testF") X(oldG, "oldG") X(__s, "__s") X(__e, "__e") X(sol, "sol") X(G_, "G") \
  X(y3, "y3") X(s1, "s1") X(s2, "s2") X(s3, "s3") X(c, "c") X(h, "h") X(sme, "sme") X(nx1, "nx1") X(ny1, "ny1") X(up, "up") \
  X(x3, "x3") X(u3, "u3") X(v, "v") X(r, "r") X(x4, "x4") X(y4, "y4") X(s4, "s4") X(scale, "scale") \
  X(RAD, "RAD") X(_dis, "_dis") X(gp, "gp") X(g_dis, "g_dis") X(gw, "gw") X(gh, "gh") X(gc, "gc") \
  X(dgrid, "dgrid") X(ooo, "ooo") X(t_info, "t_info") X(can_close, "can_close") X(clr, "clr") X(tick, "tick") \
  X(xx, "xx") X(yy, "yy") \
  X(V_, "V") X(A, "A") X(nl, "nl") X(lv, "lv") \
  X(get, "get") X(mains, "mains") X(sub, "sub") X(g_id, "g_id") X(g_name, "g_name") X(_w, "_w") \
  X(_h, "_h") X(_pw, "_pw") X(_ph, "_ph") X(aspect_ratio, "aspect_ratio") X(def_ratio, "def_ratio") \
  X(Id, "Id") X(Name, "Name") X(Auth, "Auth") X(Skill, "Skill") X(tm, "tm") X(rm, "rm") \
  X(yshiftmax, "yshiftmax") X(yshiftstart, "yshiftstart") X(mand, "mand") X(pt, "pt") X(col, "col") \
  X(msg_a, "msg_a") X(msg_n, "msg_n") X(msg_sk, "msg_sk") X(pa, "pa") X(data, "data") \
  X(skill, "skill") X(post, "post") X(nc, "nc") X(msg, "msg") X(msg2, "msg2") X(version, "version") \
  X(pp, "pp") X(xshift, "xshift") X(yshift, "yshift") X(xshiftstart, "xshiftstart") X(gxor, "gxor") \
  X(gor, "gor") X(gand, "gand") X(gnot, "gnot") X(N, "N") X(X_, "X") X(Y_, "Y") X(_go, "_go") X(show, "show") \
  X(gates, "gates") X(level, "level") X(folder, "folder") X(number, "number") X(rob, "rob") X(M, "M") \
  X(RT, "RT") X(ALL, "ALL") X(wait, "wait") X(cont, "cont") X(ddraw, "ddraw") X(mult, "mult") \
  X(level_to_load, "level_to_load") X(new_, "new") X(view_w, "view_w") X(view_h, "view_h") \
  X(stopshift, "stopshift") X(b64, "b64") X(zenc, "zenc") X(istime, "istime") X(isval, "isval") X(val, "val") \
  X(ofname, "ofname") X(wleft, "wleft") X(wright, "wright") X(wjet, "wjet") X(wup, "wup") X(wdown, "wdown") \
  X(slo, "slo") X(zid, "zid") X(ps, "ps") X(ff, "ff") X(zs, "zs") X(zstr, "zstr") X(z64, "z64") \
  X(pasta, "pasta") X(__Z64, "__Z64") X(tpc, "tpc") X(p1o, "p1o") X(p1w, "p1w") X(p2o, "p2o") X(p2w, "p2w") \
  X(outo, "outo") X(outw, "outw") X(sv, "sv") X(sb, "sb") X(lp, "lp") X(ms, "ms") X(mms, "mms") X(js, "js") \
  X(mjs, "mjs") X(startimx, "startimx") X(mybonus, "mybonus") X(go, "go") X(_spd, "_spd") X(_dir, "_dir") \
  X(EN, "EN") X(bclr, "bclr") X(mor, "mor") X(mnot, "mnot") X(mxor, "mxor") X(razn, "razn") X(total, "total") \
  X(timing, "timing") X(cotitle_y, "cotitle_y") X(aa, "aa") X(time_row_y, "time_row_y") \
  X(gate_row_y, "gate_row_y") X(total_row_y, "total_row_y") X(xx_time, "xx_time") X(xx_total, "xx_total") \
  X(xx_and, "xx_and") X(xx_or, "xx_or") X(xx_not, "xx_not") X(xx_xor, "xx_xor") X(dx, "dx") X(dy, "dy") \
  X(wf, "wf") X(jd, "jd") X(_j, "_j") X(dop, "dop") X(sp, "sp") X(H_, "H") X(spr, "spr") X(_m, "_m") X(F_, "F") \
  X(b, "b") X(z, "z") X(MockLv, "MockLv") X(vp_x, "vp_x") X(vp_y, "vp_y") X(_dx_, "_dx_") X(_dy_, "_dy_") \
  X(tgo, "tgo") X(my_id, "my_id") X(Utest, "Utest")

// Numbered on its own, from IDP at 0 to reserved38 at 38. The four reserved entries at the end
// carry their slot number in their names, so an entry inserted ahead of them would shift them and
// fail the assertion below. GameVariables.cpp expands the same list into the script names, which
// is why a number found by name matches the enumerator. compl_ has its underscore because compl is
// an alternative spelling of the ~ operator in C++.
#define GAME_GLOBAL_VARIABLES(X)                                                                            \
  X(IDP, "IDP") X(sg, "sg") X(m1, "m1") X(m2, "m2") X(mock, "mock") X(ntest, "ntest") X(set_timer, "set_timer") X(lv_type, "lv_type") X(comblue, "comblue") X(x3, "x3") X(ctime, "ctime") X(cand, "cand")      \
  X(cor, "cor") X(cnot, "cnot") X(cxor, "cxor") X(Z64, "Z64") X(sw, "sw") X(back_to_ed, "back_to_ed") X(num, "num") X(folder_to_load, "folder_to_load") X(level_prev, "level_prev") X(cen, "cen")          \
  X(usr_data, "usr_data") X(usr_name, "usr_name") X(is_fps, "is_fps") X(page, "page") X(titleload, "titleload") X(LName, "LName") X(AuName, "AuName") X(HINTS, "HINTS") X(compl_, "compl")              \
  X(compl_nand, "compl_nand") X(compl_nor, "compl_nor") X(canswip, "canswip") X(already, "already") X(reserved35, "reserved35") X(reserved36, "reserved36") X(reserved37, "reserved37") X(reserved38, "reserved38")

// Keeps the C++ name of an X(name, text) entry and drops the text, so X(new_, "new") becomes the
// enumerator new_ and a comma. That last comma lets Count follow the expanded list directly.
#define GAME_VARIABLE_ENUM(name, text) name,
// Numbering starts at 0 and Count comes after the last entry, so Count is the number of slots and
// valid numbers run from 0 to Count - 1. Two entries with the same C++ name would not compile.
enum class V : int32_t { GAME_INSTANCE_VARIABLES(GAME_VARIABLE_ENUM) Count };
// As a separate scoped enum it can reuse names of V: page and x3 are in both lists but name
// different storage, G::x3 being global slot 9. A G does not convert to a V, so the two kinds of
// slot cannot be mixed up without a cast.
enum class G : int32_t { GAME_GLOBAL_VARIABLES(GAME_VARIABLE_ENUM) Count };
#undef GAME_VARIABLE_ENUM
// Stops the build when the global list grows or shrinks. Game.h states the same 39 in
// kGameGlobalSlotCount, a separate constant that has to change together with this one.
static_assert(static_cast<int32_t>(G::Count) == 39, "the game's compiled code declares 39 global value slots");

// The slot of a global's name, as in the game's scripts; -1 when the game has no such variable.
int32_t GameGlobal_Find(const char* name);

// The global value slots (kept across rooms and restarts).
SValue* GameGlobals();
// Releases every global value and makes each real 0 (at install and at shut-down of a test).
void GameGlobals_Reset();
