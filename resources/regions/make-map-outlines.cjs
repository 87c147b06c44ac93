// Writes the base map resource "ChinaOutlines.txt": the outlines and names of China's provinces, of
// its prefecture-level cities and, where the package has them, of districts, which the map views
// draw under their annotations. The shapes come
// from the map files of the pinned npm package echarts (Apache-2.0), whose coordinates are stored
// compressed: each ring is a text of two characters a point, each character a zigzag-coded
// difference from the previous point, starting at the ring's offset, in 1/1024 degree.
//
// The output keeps what the maps draw and no more, in lines the application reads quickly:
//   qx-outlines 1
//   P NAME LATITUDE LONGITUDE      a province, named at that point; its rings follow
//   C NAME LATITUDE LONGITUDE      a city, likewise
//   D NAME LATITUDE LONGITUDE      a district (区/县), likewise
//   R LAT LON LAT LON ...          one ring of the region above
// Names hold no white space (any is removed).
// Rings are thinned (Douglas-Peucker) to a tolerance below what a map shows at the zoom levels
// where each kind of outline is drawn, coordinates are rounded to 1/1000 degree (about 100 m) and slivers of fewer than four points
// (small islands at this tolerance) are left out.
//
// Usage: node make-map-outlines.cjs <node_modules folder> <output file>
'use strict';

const fs = require('fs');
const path = require('path');

const [modulesFolder, output] = process.argv.slice(2);
if (!modulesFolder || !output) {
    console.error('usage: make-map-outlines.cjs <node_modules> <output>');
    process.exit(2);
}

function readMap(name) {
    const file = path.join(path.resolve(modulesFolder), 'echarts', 'map', 'json', name);
    return JSON.parse(fs.readFileSync(file, 'utf8'));
}

function decodeRing(text, offset, scale) {
    const points = [];
    let x = offset[0];
    let y = offset[1];
    for (let i = 0; i + 1 < text.length; i += 2) {
        let dx = text.charCodeAt(i) - 64;
        let dy = text.charCodeAt(i + 1) - 64;
        dx = (dx >> 1) ^ -(dx & 1);
        dy = (dy >> 1) ^ -(dy & 1);
        x += dx;
        y += dy;
        points.push([x / scale, y / scale]);
    }
    return points;
}

// Every ring of a feature as a list of [longitude, latitude], decoded when the file is compressed.
function ringsOf(feature, compressed, scale) {
    const geometry = feature.geometry;
    const polygons = geometry.type === 'Polygon' ? [geometry.coordinates] : geometry.type === 'MultiPolygon' ? geometry.coordinates : [];
    const offsets = geometry.type === 'Polygon' ? [geometry.encodeOffsets] : geometry.encodeOffsets;
    const rings = [];
    polygons.forEach((polygon, p) => {
        polygon.forEach((ring, r) => {
            rings.push(compressed ? decodeRing(ring, offsets[p][r], scale) : ring);
        });
    });
    return rings;
}

function distanceToSegment(point, a, b) {
    const dx = b[0] - a[0];
    const dy = b[1] - a[1];
    const lengthSquared = dx * dx + dy * dy;
    let t = lengthSquared ? ((point[0] - a[0]) * dx + (point[1] - a[1]) * dy) / lengthSquared : 0;
    t = Math.max(0, Math.min(1, t));
    const px = a[0] + t * dx - point[0];
    const py = a[1] + t * dy - point[1];
    return Math.sqrt(px * px + py * py);
}

function simplify(points, tolerance) {
    if (points.length < 4)
        return points;
    const keep = new Array(points.length).fill(false);
    keep[0] = keep[points.length - 1] = true;
    const stack = [[0, points.length - 1]];
    while (stack.length) {
        const [first, last] = stack.pop();
        let farthest = -1;
        let distance = tolerance;
        for (let i = first + 1; i < last; ++i) {
            const d = distanceToSegment(points[i], points[first], points[last]);
            if (d > distance) {
                distance = d;
                farthest = i;
            }
        }
        if (farthest >= 0) {
            keep[farthest] = true;
            stack.push([first, farthest], [farthest, last]);
        }
    }
    return points.filter((_, i) => keep[i]);
}

function round(value) {
    return Math.round(value * 1000) / 1000;
}

function regions(map, tolerance) {
    const compressed = !!map.UTF8Encoding;
    const scale = map.UTF8Scale || 1024;
    return map.features
        .filter((feature) => feature.properties && feature.properties.name && feature.geometry)
        .map((feature) => {
            const rings = ringsOf(feature, compressed, scale)
                .map((ring) => simplify(ring, tolerance))
                .filter((ring) => ring.length >= 4)
                .map((ring) => ring.flatMap(([lon, lat]) => [round(lat), round(lon)]));
            const cp = feature.properties.cp;
            const center = Array.isArray(cp) && cp.length === 2 ? [round(cp[1]), round(cp[0])] : null;
            return { name: feature.properties.name, center, rings };
        })
        .filter((region) => region.rings.length && region.center);
}

// The package draws districts (区/县) only for the municipalities and the two special administrative
// regions, whose province files list them in place of cities; the maps show those at street zoom.
const districtFiles = ['beijing', 'tianjin', 'shanghai', 'chongqing', 'xianggang', 'aomen'];
const districts = districtFiles.flatMap((name) => regions(readMap(path.join('province', name + '.json')), 0.001));

const lines = ['qx-outlines 1'];
for (const [kind, list] of [['P', regions(readMap('china.json'), 0.02)], ['C', regions(readMap('china-cities.json'), 0.01)], ['D', districts]]) {
    for (const region of list) {
        lines.push([kind, region.name.replace(/\s+/g, ''), region.center[0], region.center[1]].join(' '));
        for (const ring of region.rings)
            lines.push('R ' + ring.join(' '));
    }
}
fs.mkdirSync(path.dirname(output), { recursive: true });
const temporary = output + '.tmp';
fs.writeFileSync(temporary, lines.join('\n') + '\n');
fs.renameSync(temporary, output);
