// Writes the region tree resource "Address.json": an array of {"Name", "Children"} nodes whose top
// level lists countries, with 中国 at index 3 holding its provinces, cities and districts. The
// divisions of China come from the pinned npm package @vant/area-data (GB/T 2260 codes); a
// province's code is "xx0000", a city's "xxxx00" and a district's six digits below its city.
//
// Usage: node make-address-tree.cjs <node_modules folder> <output file>
'use strict';

const fs = require('fs');
const path = require('path');

const [modulesFolder, output] = process.argv.slice(2);
if (!modulesFolder || !output) {
    console.error('usage: make-address-tree.cjs <node_modules> <output>');
    process.exit(2);
}

const { areaList } = require(path.join(path.resolve(modulesFolder), '@vant/area-data'));

// Countries without divisions of their own; the cells look 中国 up at index 3, so three come first.
const countriesBefore = ['澳大利亚', '德国', '法国'];
const countriesAfter = ['韩国', '美国', '日本', '新加坡', '英国'];

function sortedCodes(list) {
    return Object.keys(list).sort();
}

function node(name, children) {
    return { Name: name, Children: children && children.length ? children : null };
}

const districtsOfCity = new Map();
for (const code of sortedCodes(areaList.county_list)) {
    const city = code.slice(0, 4);
    if (!districtsOfCity.has(city))
        districtsOfCity.set(city, []);
    districtsOfCity.get(city).push(node(areaList.county_list[code], null));
}

const citiesOfProvince = new Map();
for (const code of sortedCodes(areaList.city_list)) {
    const province = code.slice(0, 2);
    if (!citiesOfProvince.has(province))
        citiesOfProvince.set(province, []);
    citiesOfProvince.get(province).push(node(areaList.city_list[code], districtsOfCity.get(code.slice(0, 4))));
}

const provinces = sortedCodes(areaList.province_list).map(code => node(areaList.province_list[code], citiesOfProvince.get(code.slice(0, 2))));
if (provinces.length === 0)
    throw new Error('the package lists no provinces');

const tree = [
    ...countriesBefore.map(name => node(name, null)),
    node('中国', provinces),
    ...countriesAfter.map(name => node(name, null)),
];

// Written beside and renamed, so a stopped build never leaves half a file behind.
const temporary = output + '.partial';
fs.writeFileSync(temporary, JSON.stringify(tree));
fs.renameSync(temporary, output);
